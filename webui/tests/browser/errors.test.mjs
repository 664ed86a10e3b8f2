// The error display: in the splash before the view mounts, as a panel after; text only.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openPage, distDir } from './harness.mjs';

const RED = 'rgb(255, 110, 132)';
const hostile = 'bad <img src=x onerror="window.__pwned=1"> & <b>bold</b>';

test('an error before mount shows in the splash stage line, in red, as text', async () => {
    const h = await openPage({ overrides: { 'compiled/app.js': `throw new Error(${JSON.stringify(hostile)});` } });
    try {
        await h.page.waitForFunction(() => document.getElementById('boot-stage').textContent.startsWith('\u26a0 '));
        const stage = await h.page.evaluate(() => {
            const el = document.getElementById('boot-stage');
            return { text: el.textContent, children: el.children.length, color: getComputedStyle(el).color, maxWidth: getComputedStyle(el).maxWidth };
        });
        assert.equal(stage.text, `\u26a0 ${hostile}`.replace('bad', 'Uncaught Error: bad'));
        assert.equal(stage.children, 0, 'no markup from the message');
        assert.equal(stage.color, RED);
        assert.equal(stage.maxWidth, '700px');
        assert.equal(await h.page.evaluate(() => window.__pwned), undefined);
        // A later stage text replaces the words and keeps the red.
        await h.page.evaluate(() => window.__quillStage('MOUNTING\u2026'));
        const later = await h.page.evaluate(() => ({ t: document.getElementById('boot-stage').textContent, c: getComputedStyle(document.getElementById('boot-stage')).color }));
        assert.deepEqual(later, { t: 'MOUNTING\u2026', c: RED });
        assert.ok(await h.page.$('#boot-splash'), 'the splash stays');
    } finally {
        await h.close();
    }
});

test('without the libraries the page scripts still load and the splash names the failure', async () => {
    const cases = [
        { name: 'ReactDOM missing', missing: ['vendor/react-dom.production.min.js'] },
        { name: 'React and ReactDOM missing', missing: ['vendor/react.production.min.js', 'vendor/react-dom.production.min.js'] },
    ];
    for (const c of cases) {
        const h = await openPage({ overrides: Object.fromEntries(c.missing.map((p) => [p, null])) });
        try {
            await h.page.waitForFunction(() => /ReactDOM is not defined/.test(document.getElementById('boot-stage').textContent), null, { timeout: 30000 })
                .catch(() => {});
            const seen = await h.page.evaluate(() => ({
                text: document.getElementById('boot-stage').textContent,
                view: typeof window.VariantD,
                pads: typeof window.OctagonSequencer,
                algo: typeof (window.TesselAlgo && window.TesselAlgo.computeSteps),
            }));
            assert.match(seen.text, /^\u26a0 .*ReactDOM is not defined/, c.name);
            assert.deepEqual([seen.view, seen.pads, seen.algo], ['function', 'function', 'function'], `${c.name}: the page scripts defined their globals`);
        } finally {
            await h.close();
        }
    }
});

test('an error or an unhandled rejection after mount replaces the page with the error panel', async () => {
    const cases = [
        { raise: (m) => setTimeout(() => { throw new Error(m); }, 0), message: `Uncaught Error: ${hostile}`, source: true },
        { raise: (m) => { Promise.reject(new Error(m)); }, message: hostile, source: false },
        { raise: (m) => { Promise.reject(m); }, message: hostile, source: false },
    ];
    for (const view of ['main', 'snapshot']) {
        for (const c of cases) {
            // A script of the page raises it, so an error carries that script's address and line.
            const h = await openPage({ view, overrides: { 'raise.js': `(${c.raise})(${JSON.stringify(hostile)});` } });
            try {
                await h.page.waitForSelector('[data-quill-scan]');
                await h.page.addScriptTag({ url: 'raise.js' });
                await h.page.waitForSelector('#quill-error');
                const panel = await h.page.evaluate(() => {
                    const p = document.getElementById('quill-error');
                    return {
                        bodyChildren: document.body.children.length,
                        lines: [...p.children].map((e) => e.textContent),
                        tags: [...p.querySelectorAll('*')].map((e) => e.tagName),
                        bg: getComputedStyle(p).backgroundColor,
                        color: getComputedStyle(p).color,
                        view: !!document.querySelector('[data-quill-scan]'),
                    };
                });
                assert.equal(panel.bodyChildren, 1);
                assert.equal(panel.view, false, 'the running interface is gone');
                assert.equal(panel.lines[0], 'CORVANE \u2014 RUNTIME ERROR');
                assert.equal(panel.lines[1], c.message);
                assert.equal(panel.lines.length, c.source ? 3 : 2);
                if (c.source) assert.match(panel.lines[2], /^http:\/\/corvane\.test\/raise\.js:1$/);
                assert.deepEqual(panel.tags, ['DIV', 'DIV', 'DIV', 'DIV'].slice(0, panel.lines.length), 'nothing but the panel lines');
                assert.equal(panel.bg, 'rgb(22, 20, 15)');
                assert.equal(panel.color, RED);
                assert.equal(await h.page.evaluate(() => window.__pwned), undefined);
            } finally {
                await h.close();
            }
        }
    }
});

test('each later error replaces the panel', async () => {
    const h = await openPage();
    try {
        await h.page.waitForSelector('[data-quill-scan]');
        await h.page.evaluate(() => { window.__quillShowError('first', 'a.js', 3); window.__quillShowError('second', 'b.js', 0); });
        const lines = await h.page.evaluate(() => [...document.querySelectorAll('#quill-error > div')].map((d) => d.textContent));
        assert.deepEqual(lines, ['CORVANE \u2014 RUNTIME ERROR', 'second', 'b.js']);
        assert.equal(await h.page.evaluate(() => document.querySelectorAll('#quill-error').length), 1);
    } finally {
        await h.close();
    }
});
