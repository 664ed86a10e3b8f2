// The built documents in a real browser: the page boots from embedded documents only, its
// fonts and video work, and the harness's stand-in bridge behaves like the web view's.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, requestPath, mimeType, makeBuildId, serve, loadDocuments, buildId } from './harness.mjs';

test('the harness answers addresses by the provider rules', () => {
    const cases = [
        ['http://corvane.test', 'index.html'],
        ['http://corvane.test/', 'index.html'],
        ['http://corvane.test/index.html?view=snapshot&v=1', 'index.html'],
        ['http://corvane.test/compiled/app.js#x?v=1', 'compiled/app.js'],
        ['http://corvane.test//index.html', '/index.html'],
        ['/', 'index.html'],
    ];
    for (const [address, expected] of cases) assert.equal(requestPath(address), expected, address);

    assert.equal(mimeType('a.json'), 'application/json');
    assert.equal(mimeType('a.html.js'), 'text/javascript');
    assert.equal(mimeType('fonts/x.woff2'), 'application/octet-stream');
    assert.equal(makeBuildId(new Date(2026, 5, 5, 20, 51, 43)), 'Jun__5_2026_20_51_43');
    assert.equal(makeBuildId(new Date(2026, 11, 13, 9, 5, 0)), 'Dec_13_2026_09_05_00');

    const docs = loadDocuments();
    const page = serve(docs, 'http://corvane.test/?v=1').body.toString('utf8');
    assert.ok(!page.includes('__CORVANEVER__'));
    assert.ok(page.includes(`compiled/app.js?v=${buildId}`));
    assert.deepEqual(serve(docs, 'http://corvane.test/compiled/app.js?v=1').body, docs.get('compiled/app.js'));
    assert.equal(serve(docs, 'http://corvane.test/INDEX.HTML'), null);
});

test('the page boots from embedded documents alone and asks for the state first', async () => {
    const h = await openPage();
    try {
        const first = await h.waitForEvent('requestFullState');
        assert.equal(first.index, 0, 'requestFullState is the first event the page sends');
        assert.deepEqual(first.payload, {});

        assert.deepEqual(h.errors, []);
        assert.deepEqual(h.blocked, [], 'the page reaches for nothing outside its own documents');
        assert.deepEqual(h.requests.filter((r) => r.status !== 200), []);
        for (const p of ['index.html', 'fonts/fonts.css', 'vendor/react.production.min.js',
            'vendor/react-dom.production.min.js', 'compiled/Sequencer.js', 'compiled/VariantD.js', 'compiled/app.js'])
            assert.ok(h.requests.some((r) => r.path === p), `${p} was requested`);

        // The production builds of the pinned packages, as globals (ReactDOM's version text
        // carries a build suffix).
        const globals = await h.page.evaluate(() => ({ react: React.version, reactDom: ReactDOM.version }));
        assert.equal(globals.react, '18.3.1');
        assert.match(globals.reactDom, /^18\.3\.1(-|$)/);
        const listened = await h.listenerNames();
        for (const name of ['transport', 'playhead', 'fullState', 'pattern', 'snapshotWindowClosed'])
            assert.ok(listened.includes(name), `listens to "${name}"`);
    } finally {
        await h.close();
    }
});

test('both embedded font families load in every weight', async () => {
    const h = await openPage();
    try {
        const loaded = await h.page.evaluate(async () => {
            const out = {};
            for (const family of ['JetBrains Mono', 'Space Grotesk'])
                for (const weight of [400, 500, 600, 700]) {
                    const faces = await document.fonts.load(`${weight} 16px "${family}"`, 'CORVANE');
                    out[`${family} ${weight}`] = faces.length > 0 && faces.every((f) => f.status === 'loaded');
                }
            return out;
        });
        for (const [face, ok] of Object.entries(loaded)) assert.ok(ok, `${face} loaded`);
        assert.deepEqual(h.blocked, []);
    } finally {
        await h.close();
    }
});

test('the logo video decodes as a muted loop', async () => {
    const h = await openPage();
    try {
        const video = await h.page.evaluate(() => new Promise((resolve) => {
            const v = document.createElement('video');
            v.muted = true;
            v.loop = true;
            v.addEventListener('loadeddata', () => resolve({ ok: true, width: v.videoWidth, height: v.videoHeight, duration: v.duration }));
            v.addEventListener('error', () => resolve({ ok: false, code: v.error && v.error.code }));
            v.src = 'pillow-loop.mp4';
        }));
        assert.ok(video.ok, `video failed to load: ${JSON.stringify(video)}`);
        assert.ok(video.width > 0 && video.height > 0);
        assert.ok(video.duration > 5 && video.duration < 8, `duration ${video.duration}`);
    } finally {
        await h.close();
    }
});

test('the logo pill plays its video from a blob: address read from the page\'s own document', async () => {
    const h = await openPage();
    try {
        await h.page.waitForFunction(() => {
            const v = document.querySelector('.corvane-pillow video');
            return v && v.src.startsWith('blob:') && v.readyState >= 2;
        }, null, { timeout: 20000 });
        assert.ok(h.requests.some((r) => r.path === 'pillow-loop.mp4' && r.status === 200), 'the video came from the page\'s documents');
        assert.deepEqual(h.errors, []);
    } finally {
        await h.close();
    }
});

test('without the page object nothing is sent; a late one is picked up', async () => {
    const none = await openPage({ juce: false });
    try {
        await none.page.waitForTimeout(300);
        assert.deepEqual(await none.events(), []);
    } finally {
        await none.close();
    }

    const late = await openPage({ juce: 250 });
    try {
        const first = await late.waitForEvent('requestFullState');
        assert.equal(first.index, 0);
        assert.ok(first.t >= 250, `sent at ${first.t} ms, before the page object existed`);
    } finally {
        await late.close();
    }
});
