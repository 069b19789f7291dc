import { cx } from "../kit/styles";

export interface RadioOption<T extends string> {
  value: T;
  label: string;
}

interface SettingsRadioGroupProps<T extends string> {
  name: string;
  value: string;
  onChange: (value: T) => void;
  options: RadioOption<T>[];
  columns: 2 | 3;
}

export function SettingsRadioGroup<T extends string>({ name, value, onChange, options, columns }: SettingsRadioGroupProps<T>) {
  return (
    <div role="radiogroup" className={cx("pv-radio-group", columns === 3 ? "pv-radio-group-3" : "pv-radio-group-2")}>
      {options.map((o) => {
        const checked = o.value === value;
        return (
          <label key={o.value} className={cx("pv-radio", checked && "pv-radio-on")}>
            <input type="radio" className="pv-visually-hidden" name={name} value={o.value} checked={checked} onChange={() => onChange(o.value)} />
            <span className="pv-radio-marker" aria-hidden="true">
              {checked && <span className="pv-radio-dot" />}
            </span>
            <span>{o.label}</span>
          </label>
        );
      })}
    </div>
  );
}

type RadioProps = { value: string; onChange: (value: string) => void };

export function ThemeRadio({ value, onChange }: RadioProps) {
  return (
    <SettingsRadioGroup
      name="theme"
      columns={3}
      value={value}
      onChange={onChange}
      options={[
        { value: "light", label: "白天模式" },
        { value: "dark", label: "夜间模式" },
        { value: "auto", label: "跟随系统" },
      ]}
    />
  );
}

export function LayoutRadio({ value, onChange }: RadioProps) {
  return (
    <SettingsRadioGroup
      name="editorLayout"
      columns={3}
      value={value}
      onChange={onChange}
      options={[
        { value: "multi", label: "多栏" },
        { value: "full", label: "全屏" },
        { value: "auto", label: "自动" },
      ]}
    />
  );
}

export function MouseModeRadio({ value, onChange }: RadioProps) {
  return (
    <SettingsRadioGroup
      name="mouseMode"
      columns={2}
      value={value}
      onChange={onChange}
      options={[
        { value: "left-pan", label: "左键平移" },
        { value: "right-pan", label: "右键平移" },
      ]}
    />
  );
}

export function EdgeStyleRadio({ value, onChange }: RadioProps) {
  return (
    <SettingsRadioGroup
      name="edgeStyle"
      columns={2}
      value={value}
      onChange={onChange}
      options={[
        { value: "orthogonal", label: "正交" },
        { value: "curve", label: "曲线" },
      ]}
    />
  );
}

export function CoverTintRadio({ value, onChange }: RadioProps) {
  return (
    <SettingsRadioGroup
      name="coverTintMode"
      columns={2}
      value={value}
      onChange={onChange}
      options={[
        { value: "auto", label: "彩色" },
        { value: "mono", label: "黑白" },
      ]}
    />
  );
}
