import { act, render, waitFor } from "@testing-library/react";
import { useEffect } from "react";
import { describe, expect, it } from "vitest";
import { installFakeBridge } from "../../test/fakeBridge";
import { RootLayout } from "../RootLayout";
import { useSaveStatus } from "./SaveStatusProvider";

// A form inside its autosave delay: dirty, with a save function that writes.
function PendingForm({ written }: { written: string[] }) {
  const { reportDirty, markSaving, registerSaveHandler, setActiveEntity } = useSaveStatus();
  useEffect(() => {
    registerSaveHandler("character", async () => {
      markSaving();
      await new Promise((r) => setTimeout(r, 5));
      written.push("character form");
      reportDirty(false);
    });
    setActiveEntity("character");
    reportDirty(true);
  }, [registerSaveHandler, setActiveEntity, reportDirty, markSaving, written]);
  return null;
}

describe("closing the window with an unsaved form", () => {
  it("holds the close request, saves the form, then closes", async () => {
    const bridge = installFakeBridge({ "plugin:window|is_maximized": () => false, "plugin:window|destroy": () => null });
    const written: string[] = [];
    render(
      <RootLayout>
        <PendingForm written={written} />
      </RootLayout>,
    );
    let prevented = false;
    act(() => {
      prevented = bridge.emit("window://close-requested", null);
    });
    expect(prevented).toBe(true);
    await waitFor(() => expect(bridge.calls.map((c) => c.cmd)).toContain("plugin:window|destroy"));
    expect(written).toEqual(["character form"]);
  });

  it("closes at once when nothing is waiting", () => {
    const bridge = installFakeBridge({ "plugin:window|is_maximized": () => false });
    render(<RootLayout>{null}</RootLayout>);
    expect(bridge.emit("window://close-requested", null)).toBe(false);
  });
});
