// ESLint over the page's modules, its tests and the benchmark:
//   tests/web/node_modules/.bin/eslint --config tests/web/eslint.config.mjs web tests/web bench
// (run from the top of the tree; scripts/test does).
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['**/node_modules/**', 'build*/**'] },
  js.configs.recommended,
  {
    files: ['**/*.mjs'],
    languageOptions: { ecmaVersion: 2023, sourceType: 'module' },
    rules: {
      'no-unused-vars': ['error', { caughtErrors: 'none' }],
      eqeqeq: 'error',
      'prefer-const': 'error',
      'no-var': 'error',
      'max-len': ['error', { code: 130, ignoreStrings: true, ignoreTemplateLiterals: true, ignoreRegExpLiterals: true }],
    },
  },
  // The page and its worker's helpers run in a browser; the worker in a
  // worker.
  { files: ['web/**/*.mjs'], languageOptions: { globals: { ...globals.browser, ...globals.worker } } },
  { files: ['tests/web/**/*.mjs', 'bench/**/*.mjs'], languageOptions: { globals: { ...globals.node, ...globals.browser } } },
];
