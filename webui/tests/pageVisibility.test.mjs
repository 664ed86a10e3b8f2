// Work that only draws, held back while the page is hidden and done when it shows again.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createDrawWhenSeen, documentVisibility } from '../src/logic/pageVisibility.js';
import { fakeVisibility } from './fakeVisibility.mjs';

test('a seen page draws at once; a hidden one keeps the latest work per key and does it, in order, when shown', () => {
    const page = fakeVisibility();
    const draw = createDrawWhenSeen(page);
    const done = [];
    draw('pattern', () => done.push('pattern 1'));
    assert.deepEqual(done, ['pattern 1']);

    page.hide();
    draw('pattern', () => done.push('pattern 2'));
    draw('cycle', () => done.push('cycle 1'));
    draw('pattern', () => done.push('pattern 3'));
    assert.deepEqual(done, ['pattern 1']);
    page.show();
    assert.deepEqual(done, ['pattern 1', 'pattern 3', 'cycle 1']);

    page.hide();
    page.show();
    assert.deepEqual(done, ['pattern 1', 'pattern 3', 'cycle 1'], 'what was done is not done again');
});

test('the document: hidden follows visibilityState, and only a change to visible tells', () => {
    const doc = Object.assign(new EventTarget(), { visibilityState: 'visible' });
    const visibility = documentVisibility(doc);
    let shown = 0;
    const stop = visibility.onShown(() => shown++);
    assert.equal(visibility.hidden(), false);
    doc.visibilityState = 'hidden';
    doc.dispatchEvent(new Event('visibilitychange'));
    assert.equal(visibility.hidden(), true);
    assert.equal(shown, 0);
    doc.visibilityState = 'visible';
    doc.dispatchEvent(new Event('visibilitychange'));
    assert.equal(shown, 1);
    stop();
    doc.dispatchEvent(new Event('visibilitychange'));
    assert.equal(shown, 1);
    assert.equal(documentVisibility(null).hidden(), false, 'no document: always seen');
});
