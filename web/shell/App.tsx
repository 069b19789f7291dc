import { useEffect, useState } from "react";
import { hasNativeBridge, invoke } from "./bridge";

interface AppInfo {
  version: string;
  dataDir: string;
  dbPath: string;
}

// A minimal frame until the interface foundation lands.
export function App() {
  const [info, setInfo] = useState<AppInfo | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!hasNativeBridge()) return;
    invoke<AppInfo>("app_info").then(setInfo, (e: unknown) => setError(String(e)));
  }, []);

  return (
    <main style={{ fontFamily: "system-ui, 'Noto Sans CJK SC', sans-serif", padding: 24 }}>
      <h1>Plumvale</h1>
      <p id="app-version">{info ? `v${info.version}` : error ?? ""}</p>
    </main>
  );
}
