import { Checkbox } from "../kit/Checkbox";
import { PLUGIN_KIND_LABELS, setPluginEnabled } from "./pluginRegistry";
import { usePlugins } from "./usePlugins";

export function PluginsSettingsTab() {
  const { plugins, enabled } = usePlugins();
  return (
    <div className="pv-plugin-list">
      {plugins.map((p) => (
        <div key={p.id} className="pv-plugin-row">
          <Checkbox
            checked={enabled(p)}
            aria-label={`启用 ${p.name}`}
            onCheckedChange={(next) => {
              if (p.available) setPluginEnabled(p, next);
            }}
          />
          <div className="pv-plugin-text">
            <div className="pv-plugin-head">
              <span className={p.available ? "pv-plugin-name" : "pv-plugin-name pv-ink-faint"}>{p.name}</span>
              <span className="pv-plugin-meta">
                {PLUGIN_KIND_LABELS[p.kind]} · {p.author}
              </span>
              {!p.available && <span className="pv-plugin-meta">开发中</span>}
            </div>
            <div className="pv-plugin-description">{p.description}</div>
          </div>
          <span className="pv-plugin-version">{p.version}</span>
        </div>
      ))}
    </div>
  );
}
