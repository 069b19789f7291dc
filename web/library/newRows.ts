// Starting values the editors use for a new row.

export function newCharacterData() {
  return {
    name: "新角色",
    aliases: [] as string[],
    race: "",
    element: "",
    occupation: "",
    faction: "",
    nationalityLegacy: "",
    height: "",
    birthday: "",
    avatarUrl: "",
    bio: "",
    lifeStory: "",
    relatedCharacters: [],
    relatedNotes: [],
    gallery: [],
    avatars: [],
    tags: [] as number[],
  };
}

export function newCountryData() {
  return {
    name: "新国家",
    parentId: null as number | null,
    description: "",
    system: "",
    geography: "",
    culture: "",
    tags: [] as number[],
    custom: {} as Record<string, string>,
  };
}

export function newEventData() {
  return {
    title: "新事件",
    time: "",
    location: "",
    summary: "",
    content: "",
    isMajor: false,
    tags: [] as number[],
  };
}

export function newWorldEntryData() {
  return {
    title: "新词条",
    content: "",
    parentId: null as number | null,
    order: 0,
    isConcept: false,
    tags: [] as number[],
  };
}
