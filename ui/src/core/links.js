// Links open in the system's browser; the opener module is fetched on first use.
export const makerSite = 'https://quenmark.be';

export async function openLink(url) {
  const { openUrl } = await import('@/bridge/opener.js');
  await openUrl(url);
}
