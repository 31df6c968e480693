// What a key press means to the shortcut recorder: stop, clear, a combination, or nothing.

const named = new Set([
  'ArrowLeft',
  'ArrowRight',
  'ArrowUp',
  'ArrowDown',
  'Enter',
  'Space',
  'Home',
  'End',
  'PageUp',
  'PageDown',
  'Insert',
  'Delete',
]);

function mainKey(code) {
  let m = /^Key([A-Z])$/.exec(code);
  if (m) return m[1];
  m = /^Digit(\d)$/.exec(code);
  if (m) return m[1];
  if (/^Numpad\d$/.test(code) || /^F\d{1,2}$/.test(code) || named.has(code)) return code;
  return null;
}

/**
 * {stop: true} for Escape, {value: null} for Backspace, {value: "Ctrl+Alt+U"} for a
 * combination; null for a key that is ignored.
 */
export function hotkeyFromEvent(event) {
  if (event.code === 'Escape' || event.key === 'Escape') return { stop: true };
  if (event.code === 'Backspace' || event.key === 'Backspace') return { value: null };
  const key = mainKey(event.code ?? '');
  if (!key) return null;
  const modifiers = [
    event.ctrlKey && 'Ctrl',
    event.altKey && 'Alt',
    event.shiftKey && 'Shift',
    event.metaKey && 'Super',
  ].filter(Boolean);
  if (modifiers.length === 0 && !/^F\d{1,2}$/.test(key)) return null;
  return { value: [...modifiers, key].join('+') };
}
