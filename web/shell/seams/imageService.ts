// The folder image service is started by the folder mirror; until it lands
// there is nothing to start.
export async function initImageService(): Promise<void> {}
