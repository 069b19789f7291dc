import { THEME_PRESETS, type ThemePreset } from "./themePresets";

interface ThemePresetRadioProps {
  value: string;
  onChange: (id: string) => void;
  presets?: readonly ThemePreset[];
}

export function ThemePresetRadio({ value, onChange, presets = THEME_PRESETS }: ThemePresetRadioProps) {
  return (
    <div role="radiogroup" className="pv-preset-radio">
      {presets.map((p) => (
        <label key={p.id} title={p.name} className={p.id === value ? "pv-preset pv-preset-on" : "pv-preset"}>
          <input
            type="radio"
            className="pv-visually-hidden"
            name="themePreset"
            value={p.id}
            aria-label={p.name}
            checked={p.id === value}
            onChange={() => onChange(p.id)}
          />
          <span className="pv-preset-dot" style={{ background: p.swatch }} aria-hidden="true" />
        </label>
      ))}
    </div>
  );
}
