import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import vue from '@vitejs/plugin-vue';

const here = (path) => fileURLToPath(new URL(path, import.meta.url));

// The two thin wrappers over the shell's dialogs and opener share one name in the asset set.
const wrappers = new Set([here('./src/bridge/dialog.js'), here('./src/bridge/opener.js')]);
const chunkName = (chunk) =>
  wrappers.has(chunk.facadeModuleId) ? 'assets/dist-js-[hash:8].js' : 'assets/[name]-[hash:8].js';

// Names are "<module>-<hash>.<ext>" under assets/, as the shell's asset table expects.
export default defineConfig({
  plugins: [vue()],
  base: '/',
  resolve: {
    alias: {
      '@lumivane/shell': here('../platform/shell/page/shell.js'),
      '@': here('./src'),
    },
  },
  build: {
    outDir: process.env.LUMIVANE_UI_OUT || 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    rollupOptions: {
      output: {
        entryFileNames: 'assets/[name]-[hash:8].js',
        chunkFileNames: chunkName,
        assetFileNames: 'assets/[name]-[hash:8][extname]',
        // The shared inputs stay modules of their own, however many pages import them.
        codeSplitting: {
          includeDependenciesRecursively: false,
          groups: [
            { name: 'Slider', test: /\/src\/components\/Slider\.vue/ },
            { name: 'Segmented', test: /\/src\/components\/Segmented\.vue/ },
          ],
        },
      },
    },
  },
  test: {
    environment: 'happy-dom',
    include: ['tests/**/*.test.js'],
    setupFiles: ['tests/setup.js'],
    restoreMocks: true,
    unstubGlobals: true,
    testTimeout: 15000,
  },
});
