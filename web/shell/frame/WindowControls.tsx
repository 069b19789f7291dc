import { Copy, Minus, Square, X } from "lucide-react";
import { useEffect, useState } from "react";
import { isDesktopShell } from "../platform/environment";
import { closeWindow, isWindowMaximized, minimizeWindow, onWindowResized, toggleMaximizeWindow } from "../platform/windowFacility";

const ignore = () => {};

function safely(call: () => Promise<unknown>): void {
  if (!isDesktopShell()) return;
  try {
    call().catch(ignore);
  } catch {
    // no bridge: nothing to do
  }
}

export function WindowControls() {
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    if (!isDesktopShell()) return;
    let alive = true;
    const read = () => {
      isWindowMaximized().then(
        (value) => alive && setMaximized(value === true),
        ignore,
      );
    };
    read();
    let unlisten = ignore;
    try {
      unlisten = onWindowResized(read);
    } catch {
      // no bridge
    }
    return () => {
      alive = false;
      unlisten();
    };
  }, []);

  const label = maximized ? "还原" : "最大化";
  return (
    <div className="pv-window-controls" data-window-controls="">
      <button type="button" className="pv-window-btn" aria-label="最小化" title="最小化" onClick={() => safely(minimizeWindow)}>
        <Minus size={13} />
      </button>
      <button type="button" className="pv-window-btn" aria-label={label} title={label} onClick={() => safely(toggleMaximizeWindow)}>
        {maximized ? <Copy size={13} /> : <Square size={13} />}
      </button>
      <button type="button" className="pv-window-btn pv-window-close" aria-label="关闭" title="关闭" onClick={() => safely(closeWindow)}>
        <X size={13} />
      </button>
    </div>
  );
}
