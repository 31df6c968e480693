import { beforeEach, describe, expect, it } from 'vitest';
import { flushPromises, mount } from '@vue/test-utils';
import { fresh, sampleSettings } from './fresh.js';

let core;
let Feedback;

beforeEach(async () => {
  core = await fresh();
  Feedback = (await import('@/pages/Feedback.vue')).default;
  core.fake.answers.save_settings = ({ settings }) => settings;
});

/** A promise the test settles by hand, to look at the page while a send runs. */
function deferred() {
  let resolve;
  const promise = new Promise((r) => {
    resolve = r;
  });
  return { promise, resolve };
}

const toasts = () => core.appStore.toasts.map(({ text, kind }) => [kind, text]);

describe('Feedback: review', () => {
  it('names the stars, lights them after the pointer, then after the click', async () => {
    const wrapper = mount(Feedback);
    const stars = wrapper.findAll('.star');
    expect(stars.map((s) => s.attributes('aria-label'))).toEqual([
      '1 étoile',
      '2 étoiles',
      '3 étoiles',
      '4 étoiles',
      '5 étoiles',
    ]);
    const lit = () => wrapper.findAll('.star.lit').length;
    await stars[3].trigger('mouseenter');
    expect([lit(), wrapper.get('.word').text()]).toEqual([4, 'Très bien']);
    await stars[1].trigger('click');
    expect(lit()).toBe(4);
    await wrapper.get('.stars').trigger('mouseleave');
    expect([lit(), wrapper.get('.word').text()]).toEqual([2, 'Peut mieux faire']);
  });

  it('without a star says so and sends nothing', async () => {
    const wrapper = mount(Feedback);
    await wrapper.get('.send-review').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('send_review')).toEqual([]);
    expect(toasts()).toEqual([['info', 'Choisis une note de 1 à 5 étoiles']]);
  });

  it('sends the fields as typed, the consent unticked, and the idea reuses the name', async () => {
    core.fake.answers.send_review = null;
    core.fake.answers.send_suggestion = null;
    const wrapper = mount(Feedback);
    await wrapper.findAll('.star')[4].trigger('click');
    await wrapper.get('.comment').setValue('  Très utile\n');
    await wrapper.get('.name').setValue(' Zoé ');
    await wrapper.get('.email').setValue('pas-une-adresse');
    await wrapper.get('.consent input').setValue(false);
    await wrapper.get('.send-review').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('send_review')[0].args).toEqual({
      rating: 5,
      comment: '  Très utile\n',
      publish: false,
      name: ' Zoé ',
      email: 'pas-une-adresse',
    });
    // a null answer is a success
    expect(wrapper.get('.review .done').text()).toContain('Merci !');
    expect(wrapper.find('.send-review').exists()).toBe(false);
    expect(toasts()).toEqual([['success', 'Merci pour ton avis !']]);

    await wrapper.get('.idea-text').setValue('Un mode nuit');
    await wrapper.get('.idea-email').setValue('zoe@example.org');
    await wrapper.get('.send-idea').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('send_suggestion')[0].args).toEqual({
      text: 'Un mode nuit',
      name: ' Zoé ',
      email: 'zoe@example.org',
    });
  });

  it.each([
    ['loaded and not asked yet', sampleSettings(), 1],
    ['already asked', { general: { ...sampleSettings().general, reviewAsked: true } }, 0],
    ['not loaded', null, 0],
  ])('after a review, settings %s: %i save', async (_, settings, saves) => {
    core.appStore.settings = settings;
    core.fake.answers.send_review = 'ok';
    const wrapper = mount(Feedback);
    await wrapper.findAll('.star')[2].trigger('click');
    await wrapper.get('.send-review').trigger('click');
    await flushPromises();
    const saved = core.fake.invoked('save_settings');
    expect(saved).toHaveLength(saves);
    if (saves) expect(core.appStore.settings.general.reviewAsked).toBe(true);
    // no toast of its own for the save
    expect(toasts()).toEqual([['success', 'Merci pour ton avis !']]);
  });

  it('after a failure keeps the form as it was, ready to send again', async () => {
    core.appStore.settings = sampleSettings();
    core.fake.failures.send_review = 'Le serveur a répondu 500';
    const wrapper = mount(Feedback);
    await wrapper.findAll('.star')[0].trigger('click');
    await wrapper.get('.comment').setValue('Bof');
    await wrapper.get('.send-review').trigger('click');
    await flushPromises();
    expect(toasts()).toEqual([['error', 'Le serveur a répondu 500']]);
    expect(wrapper.find('.review .done').exists()).toBe(false);
    expect(wrapper.get('.comment').element.value).toBe('Bof');
    expect(wrapper.findAll('.star.lit')).toHaveLength(1);
    expect(core.fake.invoked('save_settings')).toEqual([]);
    delete core.fake.failures.send_review;
    await wrapper.get('.send-review').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('send_review')).toHaveLength(2);
  });

  it('a double click sends once; the button is busy meanwhile', async () => {
    const pending = deferred();
    core.fake.answers.send_review = () => pending.promise;
    const wrapper = mount(Feedback);
    await wrapper.findAll('.star')[3].trigger('click');
    const send = wrapper.get('.send-review');
    send.element.click();
    send.element.click();
    await flushPromises();
    expect(send.attributes()).toMatchObject({ disabled: '', 'aria-busy': 'true' });
    expect(core.fake.invoked('send_review')).toHaveLength(1);
    pending.resolve(null);
    await flushPromises();
    expect(core.fake.invoked('send_review')).toHaveLength(1);
  });
});

describe('Feedback: idea', () => {
  it.each([
    ['abcd', false],
    ['     \n\t ', false],
    [' abcd ', false],
    ['abcde', true],
    ['ééééé', true],
    ['💡💡💡💡', false],
  ])('%j is sent: %s', async (text, sent) => {
    core.fake.answers.send_suggestion = null;
    const wrapper = mount(Feedback);
    await wrapper.get('.idea-text').setValue(text);
    await wrapper.get('.send-idea').trigger('click');
    await flushPromises();
    expect(core.fake.invoked('send_suggestion')).toHaveLength(sent ? 1 : 0);
    expect(toasts()).toEqual([
      sent
        ? ['success', 'Idée envoyée à l’équipe Quenmark, merci !']
        : ['info', 'Décris ton idée en quelques mots'],
    ]);
  });

  it('after a sent idea shows "Idée reçue !" with an empty box until the box is focused', async () => {
    core.fake.answers.send_suggestion = null;
    const wrapper = mount(Feedback);
    await wrapper.get('.idea-text').setValue('Un raccourci pour le Dock');
    await wrapper.get('.idea-email').setValue('a@b.c');
    await wrapper.get('.send-idea').trigger('click');
    await flushPromises();
    expect(wrapper.get('.idea .done').text()).toContain('Idée reçue !');
    expect(wrapper.get('.idea-text').element.value).toBe('');
    expect(wrapper.get('.idea-email').element.value).toBe('a@b.c');
    await wrapper.get('.idea-text').trigger('focus');
    expect(wrapper.find('.idea .done').exists()).toBe(false);
  });

  it('a failed idea keeps its text and shows no box', async () => {
    core.fake.failures.send_suggestion = 'Connexion impossible : refusée';
    const wrapper = mount(Feedback);
    await wrapper.get('.idea-text').setValue('Une idée précise');
    await wrapper.get('.send-idea').trigger('click');
    await flushPromises();
    expect(wrapper.get('.idea-text').element.value).toBe('Une idée précise');
    expect(wrapper.find('.idea .done').exists()).toBe(false);
    expect(toasts()).toEqual([['error', 'Connexion impossible : refusée']]);
  });

  it('sends once on a double click and keeps what was typed during the send', async () => {
    const pending = deferred();
    core.fake.answers.send_suggestion = () => pending.promise;
    const wrapper = mount(Feedback);
    const box = wrapper.get('.idea-text');
    await box.setValue('Première idée');
    const send = wrapper.get('.send-idea');
    send.element.click();
    send.element.click();
    await flushPromises();
    expect(send.attributes()).toMatchObject({ disabled: '', 'aria-busy': 'true' });
    await box.setValue('Première idée, et une suite');
    pending.resolve(null);
    await flushPromises();
    expect(core.fake.invoked('send_suggestion')).toHaveLength(1);
    expect(core.fake.invoked('send_suggestion')[0].args.text).toBe('Première idée');
    expect(box.element.value).toBe('Première idée, et une suite');
    expect(send.attributes('aria-busy')).toBe('false');
    expect(send.attributes()).not.toHaveProperty('disabled');
  });
});
