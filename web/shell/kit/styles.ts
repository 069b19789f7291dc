// Named looks shared by every page; each is a class of kit.css.
export const ROUND_ITEM = "pv-round-item";
export const ROUND_CONTROL = "pv-round-control";
export const ROUND_PANEL = "pv-round-panel";

export const ICON_BTN = "pv-icon-btn";
export const ICON_BTN_MD = "pv-icon-btn pv-icon-btn-md";
export const FLOAT_BAR_ICON = "pv-float-bar-icon";
export const OVERLAY_ROUND_BTN = "pv-overlay-round-btn";

export const BTN_PRIMARY = "pv-btn pv-btn-primary";
export const BTN_DANGER = "pv-btn pv-btn-danger";
export const BTN_QUIET = "pv-btn pv-btn-quiet";
export const ADD_ACTION = "pv-add-action";
export const FLOAT_BAR_TEXT = "pv-float-bar-text";
export const FILTER_TRIGGER = "pv-filter-trigger";
export const MOBILE_FILTER_BTN = "pv-mobile-filter-btn";

export const CHIP = "pv-chip";
export const CHIP_ON = "pv-chip pv-chip-on";
export const CHIP_EDIT = "pv-chip pv-chip-edit";

export const FLOAT_SHADOW = "pv-float-shadow";
export const FLOAT_SKIN = "pv-float-skin";
export const FLOAT_BAR = "pv-float-skin pv-float-bar";
export const FLOAT_STACK = "pv-float-skin pv-float-stack";
export const PANEL = "pv-float-skin pv-panel";
export const PANEL_SOLID = "pv-float-skin pv-panel pv-panel-solid";
export const MENU = "pv-float-skin pv-menu";

export const MENU_ITEM_BASE = "pv-menu-item-base";
export const MENU_ITEM = "pv-menu-item-base pv-menu-item";
export const MENU_GROUP_LABEL = "pv-menu-group-label";
export const PANEL_GROUP_LABEL = "pv-menu-group-label pv-panel-group-label";

export const FIELD_ROW = "pv-field-row";
export const FIELD_ROW_TOP = "pv-field-row pv-field-row-top";
export const FIELD_LABEL = "pv-field-label";
export const FIELD_LABEL_BLOCK = "pv-field-label-block";
export const FIELD_INPUT = "pv-input pv-field-input";
export const FIELD_GRID = "pv-field-grid";
export const INPUT_LINE = "pv-input";
export const INLINE_INPUT = "pv-input pv-inline-input";
export const DATE_INPUT = "pv-input pv-date-input";
export const NUMBER_INPUT = "pv-input pv-number-input";
export const TITLE_INPUT = "pv-input pv-title-input";
export const SEARCH_INPUT = "pv-input pv-search-input";
export const SEARCH_ICON = "pv-search-icon";

export const PAGE_TITLE = "pv-page-title";
export const SECTION_TITLE = "pv-section-title";
export const SECTION_TITLE_BARE = "pv-section-title pv-section-title-bare";
export const TOOLBAR = "pv-toolbar";
export const TOOLBAR_PLAIN = "pv-toolbar-plain";
export const TOOLBAR_SHADE = "pv-toolbar-shade";
export const ROW_ACTIONS = "pv-row-actions";
export const LIST_GRID = "pv-list-grid";
export const LIST_END = "pv-list-end";
export const EMPTY_STATE = "pv-empty-state";
export const EMPTY_HINT = "pv-empty-hint";
export const CENTER_STATE = "pv-center-state";
export const LOADING_TEXT = "pv-loading-text";

export const SETTINGS_FIELD = "pv-settings-field";
export const SETTINGS_FIELD_GROUP_FIRST = "pv-settings-field-group-first";
export const SETTINGS_GROUP = "pv-settings-group";
export const SETTINGS_HINT = "pv-settings-hint";
export const SETTINGS_LABEL = "pv-settings-label";
export const SETTINGS_TOGGLE_ROW = "pv-settings-toggle-row";
export const SETTINGS_EMPTY = "pv-settings-empty";

export const COVER_FRAME = "pv-cover-frame";
export const COVER_TEXT = "pv-cover-text";
export const COVER_TITLE = "pv-cover-title";
export const COVER_TITLE_MONO = "pv-cover-title pv-cover-title-mono";
export const COVER_SUBTITLE = "pv-cover-subtitle";
export const COVER_SUBTITLE_MONO = "pv-cover-subtitle pv-cover-subtitle-mono";
export const COVER_INTRO = "pv-cover-intro";
export const COVER_INTRO_MONO = "pv-cover-intro pv-cover-intro-mono";

export const MEDIA_IMG = "pv-media-img";
export const DRAG_SLOT_CARD = "pv-drag-slot-card";
export const DRAG_SLOT_ROW = "pv-drag-slot-row";

export const NODE_HANDLE = "pv-node-handle";
export const NODE_WRAPPER = "pv-node-wrapper";

export function cx(...names: Array<string | false | null | undefined>): string {
  return names.filter(Boolean).join(" ");
}
