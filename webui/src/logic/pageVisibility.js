// Whether anyone can see the page. The web view marks the document hidden while its window is
// minimised, on another workspace or hidden by its host; the page keeps running and keeps taking
// the engine's events meanwhile, but what only draws can wait until it shows again.

// The document's visibility as { hidden(), onShown(listener) -> stop }. Without a document (node's
// tests import the page's modules) the page counts as always seen.
export function documentVisibility(doc = typeof document !== "undefined" ? document : null) {
  return {
    hidden: () => !!doc && doc.visibilityState === "hidden",
    onShown(listener) {
      if (!doc) return () => {};
      const onChange = () => {
        if (doc.visibilityState !== "hidden") listener();
      };
      doc.addEventListener("visibilitychange", onChange);
      return () => doc.removeEventListener("visibilitychange", onChange);
    },
  };
}

// Work that only draws, held back while the page is hidden: `draw(key, work)` does the work at
// once while the page is seen; while it is hidden it keeps only the latest work under each key
// and does each kept one, in the order first held, when the page shows again.
export function createDrawWhenSeen(visibility = documentVisibility()) {
  const held = new Map();
  let stopWatching = null;
  const catchUp = () => {
    const due = [...held.values()];
    held.clear();
    stopWatching();
    stopWatching = null;
    due.forEach((work) => work());
  };
  return function draw(key, work) {
    if (!visibility.hidden()) {
      held.delete(key);
      work();
      return;
    }
    held.set(key, work);
    if (!stopWatching) stopWatching = visibility.onShown(catchUp);
  };
}
