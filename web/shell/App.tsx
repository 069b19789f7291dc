import { RootLayout } from "./RootLayout";
import { MainPage } from "./seams/MainPage";

export function App() {
  return (
    <RootLayout>
      <MainPage />
    </RootLayout>
  );
}
