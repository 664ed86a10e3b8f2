// Runs node's test runner over the *.test.mjs files directly inside one folder (not its
// sub-folders: the browser tests live apart from the pure-code ones and run separately).
//
// Usage: node run-tests.mjs <folder> [extra node --test options]

import fs from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';

const [folder, ...extra] = process.argv.slice(2);
if (!folder) {
    console.error('usage: node run-tests.mjs <folder> [node --test options]');
    process.exit(2);
}
const dir = path.resolve(folder);
const files = fs.existsSync(dir)
    ? fs.readdirSync(dir).filter((f) => f.endsWith('.test.mjs')).sort().map((f) => path.join(dir, f))
    : [];
if (files.length === 0) {
    console.error(`run-tests.mjs: no *.test.mjs files in ${dir}`);
    process.exit(1);
}
const result = spawnSync(process.execPath, ['--test', '--test-reporter=spec', ...extra, ...files], { stdio: 'inherit' });
process.exit(result.status ?? 1);
