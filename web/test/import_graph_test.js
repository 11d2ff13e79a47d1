// The import-circle check (import_graph.js) on small folders of modules:
//
//   node web/test/import_graph_test.js
//
// Each case writes its modules into a temporary folder, runs the check on it
// and compares its exit status and what it prints. Needs node alone.
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const checker = path.join(__dirname, 'import_graph.js');

// [name, modules, exit status, lines the output holds, texts it must not hold]
const CASES = [
  ['no circle: a chain, an import over lines, an import for its effect alone', {
    'a.js': "import {\n  b,\n  bb,\n} from './b.js';\nimport * as c from './c.js';\n",
    'b.js': "import './c.js';\n",
    'c.js': 'export const c = 1;\n',
  }, 0, ['no circle among the 3 modules of'], []],
  ['two modules: an import over lines one way, export-from the other', {
    'a.js': "import {\n  b,\n} from './b.js';\n",
    'b.js': "export * from './a.js';\n",
  }, 1, ['modules importing one another in a circle: a.js, b.js',
    '  for one: a.js -> b.js -> a.js'], []],
  ['a module importing itself', {
    'a.js': "import './a.js';\n",
  }, 1, ['  for one: a.js -> a.js'], []],
  ['an import for its effect alone does not hide the import after it', {
    'a.js': "import './b.js';\nimport { c } from './c.js';\n",
    'b.js': "import { a } from './a.js';\n",
    'c.js': '',
  }, 1, ['  for one: a.js -> b.js -> a.js'], []],
  ['three in a circle, a fourth outside it importing into it', {
    'a.js': "import { b } from \"./b.js\";\n",
    'b.js': "import { c } from './c.js';\n",
    'c.js': "import { a } from './a.js';\n",
    'd.js': "import { a } from './a.js';\n",
  }, 1, ['modules importing one another in a circle: a.js, b.js, c.js',
    '  for one: a.js -> b.js -> c.js -> a.js'], ['d.js']],
  ['comments and strings that read like imports are not imports', {
    'a.js': "// import { b } from './b.js';\nconst text = \"import { b } from './b.js'\";\n" +
      "/*\n * import './b.js';\n */\n",
    'b.js': "import { a } from './a.js';\n",
  }, 0, ['no circle among the 2 modules of'], []],
  ['an import of a module that is not there', {
    'a.js': "import { gone } from './gone.js';\n",
  }, 1, ['a.js imports ./gone.js, which'], ['no circle']],
];

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'import-graph-'));
let failed = 0;
try {
  CASES.forEach(([name, modules, status, holds, lacks], at) => {
    const folder = path.join(work, String(at));
    fs.mkdirSync(folder);
    for (const [file, text] of Object.entries(modules)) fs.writeFileSync(path.join(folder, file), text);
    const run = childProcess.spawnSync(process.execPath, [checker, folder], { encoding: 'utf8' });
    try {
      assert.equal(run.status, status, run.stdout + run.stderr);
      const lines = run.stdout.split('\n');
      for (const text of holds) {
        assert.ok(lines.some((line) => line.startsWith(text)), 'no line "' + text + '" in:\n' + run.stdout);
      }
      for (const text of lacks) assert.ok(!run.stdout.includes(text), '"' + text + '" in:\n' + run.stdout);
      console.log('ok    ' + name);
    } catch (error) {
      failed += 1;
      console.log('FAIL  ' + name + '\n      ' + error.message.replace(/\n/g, '\n      '));
    }
  });
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
process.exitCode = failed > 0 ? 1 : 0;
