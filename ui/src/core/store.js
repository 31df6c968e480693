// The two global records every component reads.
import { computed, reactive } from 'vue';

export const appStore = reactive({
  ready: false,
  view: 'dashboard',
  platform: null,
  system: null,
  settings: null,
  toasts: [],
  tick: 0,
});

export const updateStore = reactive({
  update: null,
  progress: null,
  updateDismissed: false,
});

export const isMac = computed(() => appStore.platform?.os === 'macos');
