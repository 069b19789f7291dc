import { Toaster as SonnerToaster } from "sonner";

export function Toaster() {
  return (
    <SonnerToaster
      position="bottom-left"
      expand
      visibleToasts={4}
      gap={8}
      duration={4000}
      toastOptions={{
        className: "pv-toast",
        style: {
          width: "22rem",
          background: "var(--pv-paper-card)",
          border: "1px solid var(--pv-line)",
          color: "var(--pv-ink)",
          fontSize: 12,
          borderRadius: 4,
          boxShadow: "var(--pv-shadow-float)",
        },
      }}
    />
  );
}
