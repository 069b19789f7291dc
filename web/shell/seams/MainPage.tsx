import { ToolHost, TOOL_ITEM_PREFIX } from "../plugins/ToolHost";
import { useNavigation } from "../providers/NavigationProvider";

// The single page of the interface. The entity pages take it over when they
// land; until then it shows the tool host for tool items and nothing else.
export function MainPage() {
  const { activeItem } = useNavigation();
  if (activeItem?.startsWith(TOOL_ITEM_PREFIX)) {
    return (
      <section className="pv-tool-section" key={activeItem}>
        <ToolHost item={activeItem} />
      </section>
    );
  }
  return null;
}
