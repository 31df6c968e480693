// A small picture of zones inside a display, one colour per zone.
import { defineComponent, h } from 'vue';

const zoneColours = ['#2EC4B6', '#8B5CF6', '#FF6B6B', '#FFB547', '#2DD4BF', '#0EA5E9'];

export default defineComponent({
  name: 'ZonePreview',
  props: {
    zones: { type: Array, required: true },
    active: { type: Number, default: null },
    width: { type: Number, default: 120 },
    height: { type: Number, default: 72 },
  },
  setup(props) {
    return () => {
      const { width: W, height: H } = props;
      const rects = props.zones.map((z, i) =>
        h('rect', {
          x: 4 + z.x * (W - 8) + 1.5,
          y: 4 + z.y * (H - 8) + 1.5,
          width: Math.max(2, z.w * (W - 8) - 3),
          height: Math.max(2, z.h * (H - 8) - 3),
          rx: 4,
          fill: zoneColours[i % zoneColours.length],
          'fill-opacity': props.active == null || props.active === i ? 0.85 : 0.25,
        }),
      );
      return h(
        'svg',
        { class: 'zp', width: W, height: H, viewBox: `0 0 ${W} ${H}`, 'aria-hidden': 'true' },
        [
          h('rect', {
            x: 0.5,
            y: 0.5,
            width: W - 1,
            height: H - 1,
            rx: 7,
            fill: 'rgba(0,0,0,.35)',
            stroke: 'rgba(255,255,255,.12)',
          }),
          ...rects,
        ],
      );
    };
  },
});
