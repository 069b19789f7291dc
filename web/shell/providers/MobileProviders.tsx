import { createContext, useContext, useMemo, useState, type ReactNode } from "react";

// State of the compact layout; the desktop frame provides it but never reads it.
interface MobileNavigationValue {
  section: string;
  setSection: (section: string) => void;
  gallerySubTab: string;
  setGallerySubTab: (tab: string) => void;
}

const MobileNavigationContext = createContext<MobileNavigationValue>({
  section: "gallery",
  setSection: () => {},
  gallerySubTab: "characters",
  setGallerySubTab: () => {},
});

export function MobileNavigationProvider({ children }: { children: ReactNode }) {
  const [section, setSection] = useState("gallery");
  const [gallerySubTab, setGallerySubTab] = useState("characters");
  const value = useMemo(() => ({ section, setSection, gallerySubTab, setGallerySubTab }), [section, gallerySubTab]);
  return <MobileNavigationContext.Provider value={value}>{children}</MobileNavigationContext.Provider>;
}

export function useMobileNavigation(): MobileNavigationValue {
  return useContext(MobileNavigationContext);
}

export type MobilePageHeaderConfig = Record<string, unknown>;

interface MobilePageHeaderValue {
  title: MobilePageHeaderConfig | null;
  setConfig: (config: MobilePageHeaderConfig | null) => void;
}

const MobilePageHeaderContext = createContext<MobilePageHeaderValue>({ title: null, setConfig: () => {} });

export function MobilePageHeaderProvider({ children }: { children: ReactNode }) {
  const [title, setConfig] = useState<MobilePageHeaderConfig | null>(null);
  const value = useMemo(() => ({ title, setConfig }), [title]);
  return <MobilePageHeaderContext.Provider value={value}>{children}</MobilePageHeaderContext.Provider>;
}

export function useMobilePageHeader(): MobilePageHeaderValue {
  return useContext(MobilePageHeaderContext);
}
