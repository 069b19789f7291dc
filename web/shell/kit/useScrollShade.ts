import { useEffect, useState } from "react";

// True while the element is scrolled down by more than the threshold.
export function useScrollShade(el: HTMLElement | null, threshold = 2): boolean {
  const [shaded, setShaded] = useState(false);
  useEffect(() => {
    if (!el) {
      setShaded(false);
      return;
    }
    let frame = 0;
    const measure = () => {
      frame = 0;
      setShaded(el.scrollTop > threshold);
    };
    measure();
    const onScroll = () => {
      if (!frame) frame = requestAnimationFrame(measure);
    };
    el.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      el.removeEventListener("scroll", onScroll);
      if (frame) cancelAnimationFrame(frame);
    };
  }, [el, threshold]);
  return shaded;
}
