import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./App";
import "./styles/base.css";
import "./styles/kit.css";
import "./styles/frame.css";

const root = document.getElementById("root");
if (root) {
  // React replaces the pre-rendered frame skeleton when it first commits.
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
