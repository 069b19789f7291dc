// Record kinds of the world library as they are stored in the browser database.
import type { BodyDocument } from "./bodyDocument";

export type SyncStatus = "pending" | "synced";

/** Marks the account sync reads and sets; never content. */
export interface SyncMarks {
  _syncStatus?: SyncStatus;
  _lastModified?: number;
  _dirtyFields?: string[];
  _remoteId?: number;
  _rev?: number;
  _refSig?: string;
}

export interface Position {
  x: number;
  y: number;
}

export interface ImageRef {
  url: string;
  caption?: string;
  type?: string;
}

export interface CharacterRelation {
  characterId: number;
  name: string;
  relation: string;
  color?: string;
  arrow?: string;
}

export interface NoteRelation {
  targetId: number;
  name: string;
  relation: string;
  color?: string;
  arrow?: string;
}

export interface EventRelation {
  targetId: number;
  relation: string;
  color?: string;
  arrow?: string;
}

export interface BodyReference {
  targetType: string;
  targetId: number;
}

export interface Character extends SyncMarks {
  id?: number;
  name: string;
  aliases: string[];
  race: string;
  element: string;
  occupation: string;
  faction: string;
  nationalityLegacy: string;
  countryId: number | null;
  height: string;
  birthday: string;
  avatarUrl?: string;
  headerUrl?: string;
  animationUrl?: string;
  bio: string;
  lifeStory: string;
  relatedCharacters: CharacterRelation[];
  relatedNotes: NoteRelation[];
  gallery: ImageRef[];
  avatars: ImageRef[];
  tags: number[];
  isMajor: boolean;
  custom: Record<string, string>;
  order?: number;
  folder?: string;
  legacyKind?: string;
  graphPosition?: Position;
  document?: BodyDocument;
  createdAt: number;
  updatedAt: number;
  deleted: boolean;
}

export interface Country extends SyncMarks {
  id?: number;
  name: string;
  aliases?: string[];
  parentId: number | null;
  description: string;
  system: string;
  geography: string;
  culture: string;
  flagUrl?: string;
  headerUrl?: string;
  gallery: ImageRef[];
  tags: number[];
  custom: Record<string, string>;
  order?: number;
  graphPosition?: Position;
  mapPosition?: Position;
  mapId?: string;
  document?: BodyDocument;
  createdAt: number;
  updatedAt: number;
  deleted: boolean;
}

export interface City extends SyncMarks {
  id?: number;
  name: string;
  countryId: number | null;
  time: string;
  endTime: string;
  location: string;
  population: string;
  faith: string;
  summary: string;
  order: number;
  mapPosition?: Position;
  mapId?: string;
  document?: BodyDocument;
  createdAt: number;
  updatedAt: number;
  deleted: boolean;
}

export interface Event extends SyncMarks {
  id?: number;
  title: string;
  aliases?: string[];
  time: string;
  endTime: string;
  location: string;
  summary: string;
  isMajor: boolean;
  content: string;
  characters: number[];
  countries: number[];
  parentEventId: number | null;
  relations: EventRelation[];
  tags: number[];
  custom: Record<string, string>;
  images: ImageRef[];
  headerUrl?: string;
  order?: number;
  graphPosition?: Position;
  mapPosition?: Position;
  mapId?: string;
  document?: BodyDocument;
  createdAt: number;
  updatedAt: number;
  deleted: boolean;
}

export interface WorldEntry extends SyncMarks {
  id?: number;
  title: string;
  aliases?: string[];
  content: string;
  summary: string;
  cover?: string;
  avatar?: string;
  image?: string;
  gallery?: ImageRef[];
  time?: string;
  endTime?: string;
  location?: string;
  category: string;
  template?: string;
  custom?: Record<string, string>;
  parentId: number | null;
  order?: number;
  isConcept?: boolean;
  relations: NoteRelation[];
  references: BodyReference[];
  tags: number[];
  graphPosition?: Position;
  mapPosition?: Position;
  mapId?: string;
  novelAuthor?: string;
  novelSynopsis?: string;
  novelNotes?: string;
  novelTargetWords?: number;
  novelCover?: string;
  chapterOutline?: string;
  mapImage?: string;
  mapWidth?: number;
  mapHeight?: number;
  mapSeed?: number;
  mapParams?: string;
  mapMode?: string;
  mapAnnotations?: string;
  document?: BodyDocument;
  createdAt: number;
  updatedAt: number;
  deleted: boolean;
}

export interface Tag {
  id?: number;
  name: string;
  category: string;
  color: string;
  deleted?: boolean;
  _remoteId?: number;
  _remoteSig?: string;
  _dirtyFields?: string[];
}

export interface Period extends SyncMarks {
  id?: number;
  name: string;
  startTime: string;
  endTime: string;
  color: string;
  deleted: boolean;
}

export interface ProjectMeta extends SyncMarks {
  id: 1;
  worldName: string;
  tagline: string;
  coverUrl: string;
  updatedAt: number;
  fields?: unknown;
}

export interface OperationLogEntry {
  id?: number;
  timestamp: number;
  projectId?: number;
  targetType: string;
  targetId: number;
  field: string;
  oldValue?: string;
  newValue?: string;
}

export interface LegacyChapter extends SyncMarks {
  id?: number;
  novelId: number;
  parentId: number | null;
  kind: "volume" | "chapter";
  title: string;
  wordCount: number;
  document?: BodyDocument;
  outline?: string;
  createdAt: number;
  updatedAt: number;
  deleted: boolean;
}

/** A cached rendered map view; owned by the map view alone. */
export interface MapViewRow {
  key: string;
  mapId: string;
  updatedAt: number;
  [field: string]: unknown;
}
