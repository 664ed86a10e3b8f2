// Runs fit() at once and whenever the window or the document's size changes.
export function useWindowFit(fit) {
  const { useLayoutEffect } = React;
  useLayoutEffect(() => {
    fit();
    window.addEventListener("resize", fit);
    let ro = null;
    if (typeof ResizeObserver !== "undefined") {
      ro = new ResizeObserver(fit);
      ro.observe(document.documentElement);
    }
    return () => {
      window.removeEventListener("resize", fit);
      if (ro) ro.disconnect();
    };
  }, [fit]);
}
