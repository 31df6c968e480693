// Says ready at load, then does nothing: the yardstick's start and idle cost.
import { invoke } from '/assets/shell.js';

await invoke('ready');
