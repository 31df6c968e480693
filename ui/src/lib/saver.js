// The screensaver's file rule: Windows paths go through the shell's file protocol.

const windowsPath = /^(?:[A-Za-z]:[\\/]|\\\\)/;

export function saverSource(path) {
  const text = String(path ?? '');
  return windowsPath.test(text) ? `asset://localhost/${encodeURIComponent(text)}` : text;
}

/** The files in a new random order. */
export function shuffled(files, random = Math.random) {
  const out = [...files];
  for (let i = out.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

/** A whole offset of -4 to +4 on each axis. */
export function clockOffset(random = Math.random) {
  const pick = () => Math.floor(random() * 9) - 4;
  return { x: pick(), y: pick() };
}

export const saverModeNames = {
  clock: 'Horloge',
  aurora: 'Aurore',
  black: 'Noir',
  image: 'Image',
  slideshow: 'Diaporama',
  video: 'Vidéo',
  scr: 'Fichier .scr',
};

export const saverModeName = (mode) =>
  Object.hasOwn(saverModeNames, mode) ? saverModeNames[mode] : 'Horloge';
