import type { ReactNode } from "react";
import { createValueContext } from "./valueContext";

const WordCount = createValueContext<number>(0);

export function WordCountProvider({ children }: { children: ReactNode }) {
  return <WordCount.Provider>{children}</WordCount.Provider>;
}

export function useWordCount(): { wordCount: number; setWordCount: (n: number) => void } {
  const { value, set } = WordCount.useValue();
  return { wordCount: value, setWordCount: set };
}
