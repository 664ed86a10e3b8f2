// Keyframes share one namespace across the whole document: where two style blocks define one
// name, the one later in the document wins for every element that names it, so a local copy
// silently changes a shared animation elsewhere (it did: the tour's highlight took over the ?
// button's flash). Every name is defined once, in the document or in one component's styles.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const webui = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');

function pageStyleSources() {
    const dir = path.join(webui, 'src', 'components');
    const components = fs.readdirSync(dir).filter((f) => /\.(jsx?|mjs)$/.test(f)).map((f) => path.join(dir, f));
    return [path.join(webui, 'index.html'), ...components];
}

test('every keyframes name of the page is defined once', () => {
    const where = new Map();
    for (const file of pageStyleSources()) {
        const text = fs.readFileSync(file, 'utf8');
        for (const m of text.matchAll(/@keyframes\s+([A-Za-z0-9_-]+)/g))
            where.set(m[1], [...(where.get(m[1]) || []), path.relative(webui, file)]);
    }
    assert.ok(where.size > 20, 'the scan finds the page\'s keyframes');
    const twice = [...where].filter(([, files]) => files.length > 1).map(([name, files]) => `${name}: ${files.join(', ')}`);
    assert.deepEqual(twice, []);
});
