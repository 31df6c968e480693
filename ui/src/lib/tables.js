// Fixed tables shared by the pages: named zones, layouts, palettes, screensaver delays.
const third = 1 / 3;
const twoThirds = 2 * third;

const zone = (x, y, w, h) => ({ x, y, w, h });

export const snapZones = [
  { name: 'Gauche', zone: zone(0, 0, 0.5, 1) },
  { name: 'Droite', zone: zone(0.5, 0, 0.5, 1) },
  { name: 'Haut', zone: zone(0, 0, 1, 0.5) },
  { name: 'Bas', zone: zone(0, 0.5, 1, 0.5) },
  { name: 'Haut gauche', zone: zone(0, 0, 0.5, 0.5) },
  { name: 'Haut droite', zone: zone(0.5, 0, 0.5, 0.5) },
  { name: 'Bas gauche', zone: zone(0, 0.5, 0.5, 0.5) },
  { name: 'Bas droite', zone: zone(0.5, 0.5, 0.5, 0.5) },
  { name: '1er tiers', zone: zone(0, 0, third, 1) },
  { name: 'Tiers central', zone: zone(third, 0, third, 1) },
  { name: 'Dernier tiers', zone: zone(twoThirds, 0, third, 1) },
  { name: '2/3 gauche', zone: zone(0, 0, twoThirds, 1) },
  { name: '2/3 droite', zone: zone(third, 0, twoThirds, 1) },
  { name: 'Plein écran', zone: zone(0, 0, 1, 1) },
];

export const layoutPresets = [
  { id: 'halves', name: 'Deux moitiés', zones: [zone(0, 0, 0.5, 1), zone(0.5, 0, 0.5, 1)] },
  {
    id: 'thirds',
    name: 'Trois colonnes',
    zones: [zone(0, 0, third, 1), zone(third, 0, third, 1), zone(twoThirds, 0, third, 1)],
  },
  {
    id: 'focus',
    name: 'Focus central',
    zones: [zone(0.2, 0, 0.6, 1), zone(0, 0, 0.2, 1), zone(0.8, 0, 0.2, 1)],
  },
  {
    id: 'main-side',
    name: 'Principal + 2',
    zones: [zone(0, 0, twoThirds, 1), zone(twoThirds, 0, third, 0.5), zone(twoThirds, 0.5, third, 0.5)],
  },
  {
    id: 'quarters',
    name: 'Quatre quarts',
    zones: [
      zone(0, 0, 0.5, 0.5),
      zone(0.5, 0, 0.5, 0.5),
      zone(0, 0.5, 0.5, 0.5),
      zone(0.5, 0.5, 0.5, 0.5),
    ],
  },
  {
    id: 'grid6',
    name: 'Grille 3 × 2',
    zones: [
      zone(0, 0, third, 0.5),
      zone(0, 0.5, third, 0.5),
      zone(third, 0, third, 0.5),
      zone(third, 0.5, third, 0.5),
      zone(twoThirds, 0, third, 0.5),
      zone(twoThirds, 0.5, third, 0.5),
    ],
  },
  { id: 'rows', name: 'Deux rangées', zones: [zone(0, 0, 1, 0.5), zone(0, 0.5, 1, 0.5)] },
  {
    id: 'wide',
    name: 'Ultra-large',
    zones: [zone(0, 0, 0.25, 1), zone(0.25, 0, 0.5, 1), zone(0.75, 0, 0.25, 1)],
  },
];

export const accentPalette = [
  '#8B5CF6', '#2EC4B6', '#0078D4', '#3B82F6', '#22C55E', '#FFB547',
  '#F97316', '#FF6B6B', '#EF4444', '#A855F7', '#64748B', '#0EA5E9',
];

export const badgePalette = ['#2EC4B6', '#8B5CF6', '#FF6B6B', '#FFB547', '#2DD4BF', '#0EA5E9', '#F97316'];

export const saverDelaySteps = [30, 60, 120, 180, 300, 600, 900, 1200, 1800, 2700, 3600];
