import { vi } from 'vitest';

// Nothing in the tests reaches a native side: the bridge is the fake everywhere.
vi.mock('@/bridge/bridge.js', () => import('./fake-bridge.js'));
