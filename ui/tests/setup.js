import { config } from '@vue/test-utils';
import { vi } from 'vitest';
import { pageKit } from '@/components/pageKit.js';

// Nothing in the tests reaches a native side: the bridge is the fake everywhere.
vi.mock('@/bridge/bridge.js', () => import('./fake-bridge.js'));

// Pages mounted alone get what the entry gives every page.
config.global.plugins.push(pageKit);
