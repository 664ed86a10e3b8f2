// A press that slides and a drag over the main view select no text; text fields keep theirs.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, nextFrames } from './harness.mjs';
import { engineDocument, waitReady } from './stateDocument.mjs';

let h;
after(async () => { if (h) await h.close(); });
async function centreOf(selector) {
    const b = await h.page.locator(selector).boundingBox();
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

test('no press that slides and no drag over the canvas selects text; text fields still do', async () => {
    h = await openPage();
    await h.waitForEvent('requestFullState');
    await h.fire('fullState', engineDocument());
    await waitReady(h.page);
    const rail = await centreOf('[data-info-id="note_length"]');
    const cases = [
        // what is pressed, where the pointer slides to
        ['ERASER TAP, off the button across the page', '[data-info-id="erase"]', { x: 200, y: 500 }],
        ['ERASER TAP, off over the rail', '[data-info-id="erase"]', rail],
        ['a rail label, across the clusters', '[data-info-id="note_length"]', { x: 600, y: 100 }],
        ['an empty place, across everything', null, { x: 1270, y: 630 }],
    ];
    for (const [name, from, to] of cases) {
        const start = from ? await centreOf(from) : { x: 4, y: 4 };
        await h.page.evaluate(() => window.getSelection().removeAllRanges());
        await h.page.mouse.move(start.x, start.y);
        await h.page.mouse.down();
        await h.page.mouse.move(to.x, to.y, { steps: 12 });
        await h.page.mouse.up();
        await nextFrames(h.page);
        assert.equal(await h.page.evaluate(() => window.getSelection().toString()), '', name);
    }
    // The preset name field keeps its own selection.
    await h.page.click('[data-presets-open]');
    await h.page.fill('[data-preset-name]', 'abc');
    await h.page.focus('[data-preset-name]');
    await h.page.keyboard.press('Control+A');
    assert.deepEqual(await h.page.$eval('[data-preset-name]', (el) => [el.selectionStart, el.selectionEnd]), [0, 3]);
    await h.page.click('[data-presets-bar] button[title="Collapse"]');
    assert.deepEqual(h.errors, []);
});
