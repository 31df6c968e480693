// Scenario texts, templates and defaults, and the list changes the editor saves.

export const taskbarEffectWords = {
  normal: 'standard',
  opaque: 'opaque',
  clear: 'transparente',
  blur: 'floue',
  acrylic: 'acrylique',
  invisible: 'invisible',
};

export const scenarioColors = [
  '#8B5CF6',
  '#2EC4B6',
  '#FF6B6B',
  '#FFB547',
  '#0EA5E9',
  '#22C55E',
  '#F97316',
];

const set = (v) => v !== undefined && v !== null;
const nameOf = (list, id, key = 'id') => list?.find((item) => item?.[key] === id)?.name;

/**
 * One text per action the scenario sets, in the actions' order; "Aucune action" when none is.
 * `known` names what the ids point at: {plans, outputs, profiles}.
 */
export function actionChips(actions = {}, known = {}) {
  const a = actions ?? {};
  const chips = [];
  if (set(a.displaysOff)) {
    const n = a.displaysOff.length;
    chips.push(n ? `${n} écran(s) éteint(s)` : 'Tous les écrans allumés');
  }
  if (set(a.powerPlan)) chips.push(nameOf(known.plans, a.powerPlan, 'guid') || 'Alimentation');
  if (set(a.darkMode)) chips.push(a.darkMode ? 'Thème sombre' : 'Thème clair');
  if (set(a.taskbarEffect)) {
    const word = Object.hasOwn(taskbarEffectWords, a.taskbarEffect)
      ? taskbarEffectWords[a.taskbarEffect]
      : a.taskbarEffect;
    chips.push(`Barre ${word}`);
  }
  if (set(a.audioOutput)) chips.push(nameOf(known.outputs, a.audioOutput) || 'Sortie audio');
  if (set(a.volume)) chips.push(`Volume ${Math.round(a.volume * 100)} %`);
  if (set(a.layoutProfile)) chips.push(nameOf(known.profiles, a.layoutProfile) || 'Disposition');
  if (set(a.keepAwake)) chips.push(a.keepAwake ? 'Anti-veille' : 'Veille normale');
  if (set(a.warmth)) chips.push(a.warmth > 0 ? `Lumière chaude ${a.warmth} %` : 'Sans filtre');
  if (set(a.notifications)) chips.push(a.notifications ? 'Notifications' : 'Sans notifications');
  return chips.length ? chips : ['Aucune action'];
}

export const actionKeys = [
  'displaysOff',
  'powerPlan',
  'darkMode',
  'taskbarEffect',
  'audioOutput',
  'volume',
  'layoutProfile',
  'keepAwake',
  'warmth',
  'notifications',
];

/** The value an action takes when its switch is turned on in the editor. */
export function actionDefault(key, known = {}) {
  switch (key) {
    case 'displaysOff':
      return [];
    case 'powerPlan':
      return known.plans?.[0]?.guid ?? '';
    case 'darkMode':
      return true;
    case 'taskbarEffect':
      return 'clear';
    case 'audioOutput':
      return known.outputs?.[0]?.id ?? '';
    case 'volume':
      return 0.5;
    case 'layoutProfile':
      return known.profiles?.[0]?.id ?? '';
    case 'warmth':
      return 40;
    case 'keepAwake':
      return true;
    case 'notifications':
      return false;
    default:
      return null;
  }
}

const secondaryIds = (displays) => (displays ?? []).filter((d) => !d.primary).map((d) => d.id);

/** The four ready-made scenarios, given the displays and power plans known now. */
export function scenarioTemplates(displays = [], plans = []) {
  const perf = plans.find((p) => /perf/i.test(p?.name ?? ''));
  return [
    {
      name: 'Mode jeu',
      icon: 'zap',
      color: '#FF6B6B',
      actions: {
        keepAwake: true,
        notifications: false,
        taskbarEffect: 'clear',
        displaysOff: secondaryIds(displays),
        ...(perf ? { powerPlan: perf.guid } : {}),
      },
    },
    {
      name: 'Soirée',
      icon: 'moon',
      color: '#8B5CF6',
      actions: { darkMode: true, warmth: 55, volume: 0.3 },
    },
    {
      name: 'Présentation',
      icon: 'monitor',
      color: '#2EC4B6',
      actions: { keepAwake: true, notifications: false },
    },
    {
      name: 'Concentration',
      icon: 'eye',
      color: '#FFB547',
      actions: { notifications: false, displaysOff: secondaryIds(displays) },
    },
  ];
}

/** A scenario with this one stored in its place, or added at the end. */
export function withScenario(list, scenario) {
  const out = [...(list ?? [])];
  const at = out.findIndex((s) => s.id === scenario.id);
  if (at >= 0) out[at] = scenario;
  else out.push(scenario);
  return out;
}

/** Removes a scenario from a settings copy, and the start-up choice that pointed to it. */
export function removeScenario(settings, id) {
  settings.scenarios = (settings.scenarios ?? []).filter((s) => s.id !== id);
  if (settings.general?.startupScenario === id) settings.general.startupScenario = null;
}
