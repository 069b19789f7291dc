// The tag list of the pages and the tag changes that announce themselves.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useState } from "react";
import { notifyDataUpdated } from "./changeNotices";
import type { Tag } from "./records";
import { createTag, deleteTag, getAllTags, updateTag } from "./tags";
import { useDataUpdated } from "./useDataUpdated";

export function useTags() {
  const [tags, setTags] = useState<Tag[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);

  const refresh = useCallback(async () => {
    setLoading(true);
    try {
      setTags(await getAllTags());
      setError(null);
    } catch {
      setError("加载标签失败");
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void refresh();
  }, [refresh]);
  useDataUpdated(() => void refresh());

  const optimisticAdd = useCallback((tag: Tag) => {
    setTags((list) => (list.some((t) => t.id === tag.id) ? list : [tag, ...list]));
  }, []);

  return { tags, loading, error, refresh, optimisticAdd };
}

export function useTagMutations() {
  const client = useQueryClient();
  const after = async () => {
    await client.invalidateQueries({ queryKey: ["tags"] });
    notifyDataUpdated();
  };
  return {
    createTag: async (input: { name: string; category?: string; color: string }) => {
      const id = await createTag(input);
      await after();
      return id;
    },
    updateTag: async (id: number, patch: { name?: string; category?: string; color?: string }) => {
      await updateTag(id, patch);
      await after();
    },
    deleteTag: async (id: number) => {
      await deleteTag(id);
      await after();
    },
  };
}
