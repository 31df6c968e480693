// Opens a link with the system's handler; fetched on first use by openLink.
import { openUrl as open } from './bridge.js';

export function openUrl(url, withApp) {
  return open(url, withApp);
}
