import type { ReactNode } from "react";
import { AppShell } from "./frame/AppShell";
import { ActiveEditorProvider } from "./providers/ActiveEditorProvider";
import { BlurEffect } from "./providers/BlurEffect";
import { CloseRequestHandler } from "./providers/CloseRequestHandler";
import { EntityNavigateProvider } from "./providers/EntityNavigateProvider";
import { KeyboardProvider } from "./providers/KeyboardProvider";
import { NativeMenuBlocker } from "./providers/NativeMenuBlocker";
import { NavigationProvider } from "./providers/NavigationProvider";
import { NavigationSourceProvider } from "./providers/NavigationSourceProvider";
import { OverlayRoot } from "./providers/OverlayRoot";
import { Providers } from "./providers/Providers";
import { Toaster } from "./providers/Toaster";
import { WordCountProvider } from "./providers/WordCountProvider";
import { AuthProvider } from "./seams/AuthProvider";
import { SeedData } from "./seams/SeedData";
import { VaultGate, VaultProvider } from "./seams/VaultProvider";
import { SettingsProvider } from "./settings/SettingsProvider";

// The application-wide providers around the single page, outermost first.
export function RootLayout({ children }: { children: ReactNode }) {
  return (
    <>
      <Providers>
        <AuthProvider>
          <VaultProvider>
            <SeedData />
            <KeyboardProvider>
              <SettingsProvider>
                <ActiveEditorProvider>
                  <EntityNavigateProvider>
                    <WordCountProvider>
                      <NavigationProvider>
                        <NavigationSourceProvider>
                          <BlurEffect />
                          <VaultGate>
                            <AppShell>{children}</AppShell>
                          </VaultGate>
                        </NavigationSourceProvider>
                      </NavigationProvider>
                    </WordCountProvider>
                  </EntityNavigateProvider>
                </ActiveEditorProvider>
              </SettingsProvider>
            </KeyboardProvider>
          </VaultProvider>
        </AuthProvider>
        <Toaster />
        <NativeMenuBlocker />
        <CloseRequestHandler />
      </Providers>
      <OverlayRoot />
    </>
  );
}
