import { DropdownMenuItem, DropdownMenuSeparator, DropdownMenuSub, DropdownMenuSubContent, DropdownMenuSubTrigger } from "../kit/DropdownMenu";
import { useVault } from "../seams/VaultProvider";

// The folder part of the "文件" menu. Items whose folder action is not
// available yet show disabled.
export function VaultMenuSection() {
  const vault = useVault();
  const status =
    vault.status === "ready" ? `当前笔记库：${vault.name ?? ""}` : vault.status === "loading" ? "正在载入文件夹…" : "还没有选择文件夹";
  const ready = vault.status === "ready";
  return (
    <>
      <DropdownMenuItem disabled>{status}</DropdownMenuItem>
      <DropdownMenuItem disabled={!vault.openFolder} onSelect={() => vault.openFolder?.()}>
        打开本地文件夹…
      </DropdownMenuItem>
      <DropdownMenuItem disabled={!vault.createFolder} onSelect={() => vault.createFolder?.()}>
        新建本地文件夹…
      </DropdownMenuItem>
      {vault.recent.length > 0 && (
        <DropdownMenuSub>
          <DropdownMenuSubTrigger>最近打开</DropdownMenuSubTrigger>
          <DropdownMenuSubContent>
            {vault.recent.map((folder) => (
              <DropdownMenuItem key={folder.path} title={folder.path} onSelect={() => vault.openFolder?.(folder.path)}>
                {folder.name}
              </DropdownMenuItem>
            ))}
          </DropdownMenuSubContent>
        </DropdownMenuSub>
      )}
      <DropdownMenuSeparator />
      <DropdownMenuItem disabled={!ready || !vault.refresh} onSelect={() => vault.refresh?.()}>
        刷新
      </DropdownMenuItem>
      <DropdownMenuItem disabled={!ready || !vault.openOverview} onSelect={() => vault.openOverview?.()}>
        概览…
      </DropdownMenuItem>
      <DropdownMenuItem disabled={!vault.openJournal} onSelect={() => vault.openJournal?.()}>
        创作时间线...
      </DropdownMenuItem>
      <DropdownMenuSeparator />
    </>
  );
}
