import { createContext, useContext, useState, type ReactNode } from "react";
import { useDevice } from "../platform/useDevice";
import { TOOLBAR_PLAIN, TOOLBAR_SHADE, cx } from "./styles";
import { useScrollShade } from "./useScrollShade";

const InHeaderSurface = createContext(false);

export function useInHeaderSurface(): boolean {
  return useContext(InHeaderSurface);
}

interface ListShellProps {
  header: () => ReactNode;
  children?: ReactNode;
  bodyClassName?: string;
  fill?: boolean;
  className?: string;
  mobileTopSpacer?: boolean;
}

// The frame of list pages: a sticky header over one scrolling body.
export function ListShell({ header, children, bodyClassName, fill, className, mobileTopSpacer }: ListShellProps) {
  const [scroller, setScroller] = useState<HTMLDivElement | null>(null);
  const shaded = useScrollShade(scroller);
  const { isCompact } = useDevice();
  const head = <InHeaderSurface.Provider value>{header()}</InHeaderSurface.Provider>;
  if (fill) {
    return (
      <div className={cx("pv-list-shell pv-list-shell-fill", className)}>
        {head}
        <div className={cx("pv-list-shell-fill-body", bodyClassName)}>{children}</div>
      </div>
    );
  }
  return (
    <div className={cx("pv-list-shell", className)}>
      <div ref={setScroller} className={cx("pv-list-shell-scroll", bodyClassName)}>
        {mobileTopSpacer && isCompact && <div className="pv-mobile-top-spacer" />}
        <div className="pv-list-shell-header">
          <div className={cx("pv-list-shell-shade", shaded ? TOOLBAR_SHADE : TOOLBAR_PLAIN)} data-shaded={shaded ? "true" : "false"} />
          {head}
        </div>
        {children}
      </div>
    </div>
  );
}
