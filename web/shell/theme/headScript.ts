import { PALETTE_VARIABLES, THEME_PRESETS } from "./themePresets.ts";

// Source of the inline head script that applies mode, palette and the OS mark
// before the first paint. It is generated from THEME_PRESETS so the two can
// never drift; the build puts its hash into the page's CSP.
export function buildHeadScript(): string {
  const table: Record<string, { light: string[]; dark: string[] }> = {};
  for (const p of THEME_PRESETS) {
    table[p.id] = {
      light: PALETTE_VARIABLES.map(([k]) => p.tokens.light[k]),
      dark: PALETTE_VARIABLES.map(([k]) => p.tokens.dark[k]),
    };
  }
  const vars = JSON.stringify(PALETTE_VARIABLES.map(([, v]) => v));
  return (
    "(function(){var d=document.documentElement;" +
    "try{var s={};try{s=JSON.parse(localStorage.getItem('plumvale-settings')||'{}')||{}}catch(e){s={}}" +
    "if(typeof s!=='object')s={};" +
    "var t=s.theme===undefined?'auto':s.theme;" +
    "var k=t==='dark'||(t==='auto'&&!!(window.matchMedia&&window.matchMedia('(prefers-color-scheme: dark)').matches));" +
    `var P=${JSON.stringify(table)};var V=${vars};` +
    "var id=typeof s.themePreset==='string'&&Object.prototype.hasOwnProperty.call(P,s.themePreset)?s.themePreset:'paper';" +
    "var c=P[id][k?'dark':'light'];" +
    "d.classList.toggle('dark',k);d.setAttribute('data-theme',k?'dark':'light');" +
    "for(var i=0;i<V.length;i++)d.style.setProperty(V[i],c[i]);d.setAttribute('data-palette',id)}catch(e){}" +
    "try{var n=navigator,p='';" +
    "p=(n.userAgentData&&n.userAgentData.platform)||n.platform||n.userAgent||'';" +
    "d.setAttribute('data-os',/mac/i.test(p)?'mac':'other')}catch(e){}})();"
  );
}
