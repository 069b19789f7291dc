// Address of an absolute local path under the shell's local-file protocol.
export function localFileUrl(absolutePath: string): string {
  return "pvfile://localhost" + absolutePath.split("/").map((segment) => encodeURIComponent(segment)).join("/");
}
