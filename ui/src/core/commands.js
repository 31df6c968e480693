// Calling the native side and reporting the outcome as a toast.
import { invoke } from '@/bridge/bridge.js';
import { pushToast } from './toasts.js';

export function callCommand(name, args = {}) {
  return invoke(name, args);
}

/** Runs a command that answers a list; a failure or any other answer gives an empty one. */
export async function callList(name, args = {}) {
  try {
    const answer = await invoke(name, args);
    return Array.isArray(answer) ? answer : [];
  } catch {
    return [];
  }
}

/** Runs a command and answers its answer, or the fallback when it failed. */
export async function callOr(name, fallback, args = {}) {
  try {
    return await invoke(name, args);
  } catch {
    return fallback;
  }
}

export function errorText(failure) {
  if (typeof failure === 'string') return failure;
  if (failure !== null && typeof failure === 'object' && failure.message != null) {
    return String(failure.message);
  }
  return 'Une erreur est survenue';
}

/**
 * Runs an action and reports its outcome. Answers the action's value (null and false
 * included), or undefined when it failed, so callers can tell the two apart.
 */
export async function runToast(action, successText) {
  let answer;
  try {
    answer = await action();
  } catch (failure) {
    pushToast(errorText(failure), 'error');
    return undefined;
  }
  if (successText) pushToast(successText, 'success');
  return answer;
}

export function newId() {
  return Date.now().toString(16) + Math.random().toString(16).slice(2, 6);
}
