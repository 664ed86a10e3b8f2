// A page's visibility that a test hides and shows, in the form the page's modules take.
export function fakeVisibility() {
    let hidden = false;
    const listeners = new Set();
    return {
        hidden: () => hidden,
        onShown(listener) {
            listeners.add(listener);
            return () => listeners.delete(listener);
        },
        hide() {
            hidden = true;
        },
        show() {
            hidden = false;
            [...listeners].forEach((l) => l());
        },
    };
}
