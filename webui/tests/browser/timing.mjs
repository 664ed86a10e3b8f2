// Timing helpers of the browser tests.

/** Init script: records in window.__firstFrame the frame after the view root first appears. */
export const markFirstFrame = () => {
    const obs = new MutationObserver(() => {
        if (!document.querySelector('[data-quill-scan]')) return;
        obs.disconnect();
        requestAnimationFrame(() => { window.__firstFrame = performance.now(); });
    });
    obs.observe(document, { subtree: true, childList: true });
};

/**
 * Main-thread time per engine event, measured in the page: from the listener call until the
 * tasks it queued (render, commit, effects, and a repaint when one falls due) have run.
 * Each payload should carry a new value, so each one really re-renders. Median of the samples.
 */
export const perEvent = (page, name, payloads) => page.evaluate(async ([n, list]) => {
    const hop = () => new Promise((r) => { const ch = new MessageChannel(); ch.port1.onmessage = r; ch.port2.postMessage(0); });
    const times = [];
    for (const p of list) {
        const t0 = performance.now();
        window.__tesselHarness.fire(n, p);
        await hop(); await hop(); await hop();
        times.push(performance.now() - t0);
        await new Promise((r) => setTimeout(r, 20));
    }
    times.sort((a, b) => a - b);
    return times[Math.floor(times.length / 2)];
}, [name, payloads]);
