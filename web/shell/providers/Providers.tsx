import { MutationCache, QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { useEffect, useState, type ReactNode } from "react";
import { initImageService } from "../seams/imageService";
import { createFailedChangeToaster } from "./failedChangeToast";

export function createQueryClient(onChangeFailed = createFailedChangeToaster()): QueryClient {
  const client: QueryClient = new QueryClient({
    mutationCache: new MutationCache({
      onError: (error, _variables, _context, mutation) => {
        // A change with its own failure handler reports for itself.
        if (mutation.options.onError) return;
        onChangeFailed(error);
      },
    }),
    defaultOptions: { queries: { retry: 1, refetchOnWindowFocus: false } },
  });
  return client;
}

export function Providers({ children }: { children: ReactNode }) {
  const [client] = useState(() => createQueryClient());
  useEffect(() => {
    Promise.resolve()
      .then(() => initImageService())
      .catch((error: unknown) => console.warn("[Providers] initImageService failed:", error));
  }, []);
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}
