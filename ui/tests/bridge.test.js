import { beforeEach, describe, expect, it, vi } from 'vitest';

// Here the real bridge module runs, over a stand-in for the shell's page-side module.
vi.unmock('@/bridge/bridge.js');
const shell = vi.hoisted(() => ({
  invoke: vi.fn(),
  listen: vi.fn(),
  currentWindow: vi.fn(),
  dialog: { open: vi.fn(), save: vi.fn() },
  opener: { openUrl: vi.fn() },
}));
vi.mock('@lumivane/shell', () => shell);

const bridge = await import('@/bridge/bridge.js');
const dialog = await import('@/bridge/dialog.js');
const opener = await import('@/bridge/opener.js');

beforeEach(() => vi.clearAllMocks());

describe('bridge', () => {
  it('passes commands through and rejects with the failure value unchanged', async () => {
    shell.invoke.mockResolvedValueOnce(false);
    await expect(bridge.invoke('set_mute', { muted: true })).resolves.toBe(false);
    expect(shell.invoke).toHaveBeenCalledWith('set_mute', { muted: true });
    const failure = { message: 'x' };
    shell.invoke.mockRejectedValueOnce(failure);
    await expect(bridge.invoke('platform_info')).rejects.toBe(failure);
    expect(shell.invoke).toHaveBeenLastCalledWith('platform_info', {});
  });

  it('answers no window when the shell cannot give one', () => {
    shell.currentWindow.mockImplementationOnce(() => {
      throw new Error('no window');
    });
    expect(bridge.currentWindow()).toBeNull();
    const win = { label: 'main' };
    shell.currentWindow.mockReturnValueOnce(win);
    expect(bridge.currentWindow()).toBe(win);
  });
});

describe('dialog and opener wrappers', () => {
  it('freeze the options and answer the chosen path, or null when cancelled', async () => {
    shell.dialog.open.mockResolvedValueOnce(['/a.png', '/b.png']);
    const options = { multiple: true, filters: [{ name: 'Images', extensions: ['png'] }] };
    await expect(dialog.open(options)).resolves.toEqual(['/a.png', '/b.png']);
    expect(shell.dialog.open.mock.calls[0][0]).toBe(options);
    expect(Object.isFrozen(options)).toBe(true);
    shell.dialog.save.mockResolvedValueOnce(null);
    await expect(dialog.save({ defaultPath: 'lumivane.json' })).resolves.toBeNull();
  });

  it('opens a link with no other program named', async () => {
    await opener.openUrl('https://quenmark.be');
    expect(shell.opener.openUrl).toHaveBeenCalledWith('https://quenmark.be', undefined);
  });
});
