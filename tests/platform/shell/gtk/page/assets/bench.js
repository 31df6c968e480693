// Readiness as early as the page can tell, then the mean time of one bridge round trip.
import { invoke } from '/assets/shell.js';

await invoke('ready');
for (let i = 0; i < 50; i += 1) await invoke('echo', { i });
const rounds = 1000;
const start = performance.now();
for (let i = 0; i < rounds; i += 1) await invoke('echo', { i, text: 'aller-retour' });
await invoke('bench', { name: 'round_trip_us', value: ((performance.now() - start) * 1000) / rounds });
await invoke('done');
