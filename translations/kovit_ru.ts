<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name>kovit::station</name>
    <message>
        <source>Alarm module's port:</source>
        <translation>Порт модуля аварий:</translation>
    </message>
    <message>
        <source>Alarm module's revision:</source>
        <translation>Ревизия модуля аварий:</translation>
    </message>
    <message>
        <source>Alarm module's serial number:</source>
        <translation>Серийный номер модуля аварий:</translation>
    </message>
    <message>
        <source>Alarm module: %1    Relay module: %2    Pattern set: %3</source>
        <translation>Модуль аварий: %1    Модуль реле: %2    Набор шаблонов: %3</translation>
    </message>
    <message>
        <source>Browse…</source>
        <translation>Обзор…</translation>
    </message>
    <message>
        <source>Company on the page:</source>
        <translation>Организация на странице:</translation>
    </message>
    <message>
        <source>Confirming reads:</source>
        <translation>Подтверждающих чтений:</translation>
    </message>
    <message>
        <source>Failed attempts before repair:</source>
        <translation>Неудачных попыток до ремонта:</translation>
    </message>
    <message>
        <source>Inputs' settle times</source>
        <translation>Время установления входов</translation>
    </message>
    <message>
        <source>Jig wiring:</source>
        <translation>Разводка стенда:</translation>
    </message>
    <message>
        <source>Jig:</source>
        <translation>Стенд:</translation>
    </message>
    <message>
        <source>KOVIT: test station</source>
        <translation>KOVIT: станция испытаний</translation>
    </message>
    <message>
        <source>Known-good module on the jig:</source>
        <translation>Эталонный модуль на стенде:</translation>
    </message>
    <message>
        <source>Known-good module's serial:</source>
        <translation>Серийный номер эталона:</translation>
    </message>
    <message>
        <source>The jig has been serviced: its charts start again</source>
        <translation>Стенд обслужен: его карты начинаются заново</translation>
    </message>
    <message>
        <source>The jig's mark (%1) was not kept: %2</source>
        <translation>Отметка стенда (%1) не сохранена: %2</translation>
    </message>
    <message>
        <source>Latest (Enter: the page):</source>
        <translation>Последние (Enter — страница):</translation>
    </message>
    <message>
        <source>Lot / work order:</source>
        <translation>Партия / заказ:</translation>
    </message>
    <message>
        <source>Marked marginal past, % of the limit:</source>
        <translation>Запас: отметка «на грани» после, % предела:</translation>
    </message>
    <message>
        <source>Operator:</source>
        <translation>Оператор:</translation>
    </message>
    <message>
        <source>Part number on the page:</source>
        <translation>Обозначение на странице:</translation>
    </message>
    <message>
        <source>Pattern set:</source>
        <translation>Набор шаблонов:</translation>
    </message>
    <message>
        <source>Print the page after each test</source>
        <translation>Печатать страницу после каждого испытания</translation>
    </message>
    <message>
        <source>Printing failed: no printer; the record is kept</source>
        <translation>Печать не удалась: принтер недоступен; протокол записан</translation>
    </message>
    <message>
        <source>Prove the station with its reference pair</source>
        <translation>Проверять станцию эталонной парой</translation>
    </message>
    <message>
        <source>REFERENCE: %1</source>
        <translation>ЭТАЛОН: %1</translation>
    </message>
    <message>
        <source>Records folder</source>
        <translation>Папка протоколов</translation>
    </message>
    <message>
        <source>Records folder:</source>
        <translation>Папка протоколов:</translation>
    </message>
    <message>
        <source>Reference alarm module:</source>
        <translation>Эталонный модуль аварий:</translation>
    </message>
    <message>
        <source>Reference pair at least every, hours:</source>
        <translation>Эталон не реже, чем раз в часов:</translation>
    </message>
    <message>
        <source>Reference pair — the reference alarm module's serial:</source>
        <translation>Эталонная пара — серийный номер эталонного модуля аварий:</translation>
    </message>
    <message>
        <source>Reference pair — the reference relay module's serial:</source>
        <translation>Эталонная пара — серийный номер эталонного модуля реле:</translation>
    </message>
    <message>
        <source>Reference relay module:</source>
        <translation>Эталонный модуль реле:</translation>
    </message>
    <message>
        <source>Relay module's port:</source>
        <translation>Порт модуля реле:</translation>
    </message>
    <message>
        <source>Relay module's revision:</source>
        <translation>Ревизия модуля реле:</translation>
    </message>
    <message>
        <source>Relay module's serial number:</source>
        <translation>Серийный номер модуля реле:</translation>
    </message>
    <message>
        <source>Relay → input</source>
        <translation>Реле → вход</translation>
    </message>
    <message>
        <source>Reply latency limit, ms (0: half the settle limit):</source>
        <translation>Предел задержки ответа, мс (0: половина предела установления):</translation>
    </message>
    <message>
        <source>Reply time-out, ms:</source>
        <translation>Ожидание ответа, мс:</translation>
    </message>
    <message>
        <source>Retest: %1 — %2 attempts (%3)</source>
        <translation>Повтор: %1 — попыток %2 (%3)</translation>
    </message>
    <message>
        <source>Serial number: 1 to 64 characters, Latin letters, digits, '.', '_' and '-' only, no '.' first or last; not a Windows device name (CON, PRN, AUX, NUL, COM1–COM9, LPT1–LPT9)</source>
        <translation>Серийный номер: от 1 до 64 знаков, только латинские буквы, цифры, «.», «_» и «-», без «.» в начале и в конце; не имя устройства Windows (CON, PRN, AUX, NUL, COM1–COM9, LPT1–LPT9)</translation>
    </message>
    <message>
        <source>Set-up…</source>
        <translation>Настройка…</translation>
    </message>
    <message>
        <source>Settle limit, ms:</source>
        <translation>Предел установления, мс:</translation>
    </message>
    <message>
        <source>Shifts start at:</source>
        <translation>Начала смен:</translation>
    </message>
    <message>
        <source>Shifts start at: times as HH:MM, separated by commas, for example 06:00, 14:00</source>
        <translation>Начала смен: время как ЧЧ:ММ через запятую, например 06:00, 14:00</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Станция</translation>
    </message>
    <message>
        <source>Station set-up</source>
        <translation>Настройка станции</translation>
    </message>
    <message>
        <source>Station:</source>
        <translation>Станция:</translation>
    </message>
    <message>
        <source>Step limit, ms:</source>
        <translation>Предел шага, мс:</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Стоп</translation>
    </message>
    <message>
        <source>TO REPAIR: %1</source>
        <translation>В РЕМОНТ: %1</translation>
    </message>
    <message>
        <source>Test</source>
        <translation>Испытание</translation>
    </message>
    <message>
        <source>The jig's wiring file</source>
        <translation>Файл разводки стенда</translation>
    </message>
    <message>
        <source>The record was not kept; test the unit again (%1): %2</source>
        <translation>Протокол не сохранён, испытайте модуль снова (%1): %2</translation>
    </message>
    <message>
        <source>The reference pair did not pass: check the station and the jig; no unit is tested until it passes</source>
        <translation>Эталонная пара не прошла: проверьте станцию и стенд; модули не испытываются, пока эталон не пройдёт</translation>
    </message>
    <message>
        <source>The reference pair first: scan the reference module %1</source>
        <translation>Сначала эталонная пара: отсканируйте эталонный модуль %1</translation>
    </message>
    <message>
        <source>The reference pair passed: the station is ready to test</source>
        <translation>Эталонная пара прошла: станция готова к испытаниям</translation>
    </message>
    <message>
        <source>The refusal was not kept: %1</source>
        <translation>Отказ не записан: %1</translation>
    </message>
    <message>
        <source>The store cannot be used: %1</source>
        <translation>Хранилище недоступно: %1</translation>
    </message>
    <message>
        <source>The store did not answer: %1</source>
        <translation>Хранилище не ответило: %1</translation>
    </message>
    <message>
        <source>Today: %1 runs, %2 good, %3 rejects, %4 errors, first-pass yield %5</source>
        <translation>Сегодня: испытаний %1, годных %2, брак %3, ошибок %4, выход годных с первого раза %5</translation>
    </message>
    <message>
        <source>%1 was not taken: a run is going. Scan it again once this unit's outcome shows</source>
        <translation>%1 не принят: идёт испытание. Отсканируйте его снова, когда появится результат этого модуля</translation>
    </message>
    <message>
        <source>keeping the run's records…</source>
        <translation>сохранение протокола испытания…</translation>
    </message>
    <message>
        <source>Closing: the run is stopped; keeping its records first (at most %1 s)</source>
        <translation>Закрытие: испытание остановлено, сначала сохраняется его протокол (не дольше %1 с)</translation>
    </message>
    <message>
        <source>Not kept: the records of %1 / %2 (JSON, JUnit and page in %3; the store %4) were not written within %5 s of closing; test the pair again</source>
        <translation>Протоколы %1 / %2 не сохранены: JSON, JUnit и страница в %3 и запись в базе %4 не записаны за %5 с после закрытия; испытайте пару снова</translation>
    </message>
    <message>
        <source>Units and reference</source>
        <translation>Модули и эталон</translation>
    </message>
    <message>
        <source>alarm module</source>
        <translation>модуль аварий</translation>
    </message>
    <message>
        <source>first failing step: %1</source>
        <translation>первый несовпавший шаг: %1</translation>
    </message>
    <message>
        <source>for example 06:00, 14:00, 22:00</source>
        <translation>например 06:00, 14:00, 22:00</translation>
    </message>
    <message>
        <source>full (18 steps)</source>
        <translation>полный (18 шагов)</translation>
    </message>
    <message>
        <source>module %1 failed %2 times: send it to repair</source>
        <translation>модуль %1 не прошёл испытание %2 раз: передайте его в ремонт</translation>
    </message>
    <message>
        <source>ms</source>
        <translation>мс</translation>
    </message>
    <message>
        <source>no limit</source>
        <translation>без ограничения</translation>
    </message>
    <message>
        <source>none</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>none: relay k closes input k</source>
        <translation>нет: реле k замыкает вход k</translation>
    </message>
    <message>
        <source>quick (4 steps)</source>
        <translation>быстрый (4 шага)</translation>
    </message>
    <message>
        <source>relay module</source>
        <translation>модуль реле</translation>
    </message>
    <message>
        <source>step %v of %m</source>
        <translation>шаг %v из %m</translation>
    </message>
    <message>
        <source>Line's server:</source>
        <translation>Сервер линии:</translation>
    </message>
    <message>
        <source>none: the runs stay at this station</source>
        <translation>нет: испытания остаются на этой станции</translation>
    </message>
    <message>
        <source>Line's server: an address as postgresql://user@host:port/database</source>
        <translation>Сервер линии: адрес вида postgresql://user@host:port/database</translation>
    </message>
    <message>
        <source>The queue for the line's server cannot be read: %1</source>
        <translation>Очередь для сервера линии не читается: %1</translation>
    </message>
    <message>
        <source>Not yet on the line's server: %1 runs, since %2</source>
        <translation>Ещё не на сервере линии: испытаний %1, с %2</translation>
    </message>
    <message>
        <source>no line's store is set</source>
        <translation>сервер линии не задан</translation>
    </message>
    <message>
        <source>Why: %1</source>
        <translation>Причина: %1</translation>
    </message>
    <message>
        <source>Refused by the line's server and set aside: %1 runs (%2: %3)</source>
        <translation>Отклонены сервером линии и отложены: испытаний %1 (%2: %3)</translation>
    </message>
    <message>
        <source>and %1 of the jig's records</source>
        <translation>и записей о стенде: %1</translation>
    </message>
    <message>
        <source>Not yet on the line's server: %1 of the jig's records, since %2</source>
        <translation>Ещё не на сервере линии: записей о стенде %1, с %2</translation>
    </message>
    <message>
        <source>Refused by the line's server and set aside: %1 of the jig's records (%2: %3)</source>
        <translation>Отклонены сервером линии и отложены: записей о стенде %1 (%2: %3)</translation>
    </message>
    <message>
        <source>Line's server: %1</source>
        <translation>Сервер линии: %1</translation>
    </message>
    <message>
        <source>Release the jig…</source>
        <translation>Снять остановку стенда…</translation>
    </message>
    <message>
        <source>%1 was not taken: the jig is held</source>
        <translation>%1 не принят: стенд остановлен</translation>
    </message>
    <message>
        <source>%1 was not taken: the jig is held; scan the reference module %2</source>
        <translation>%1 не принят: стенд остановлен; отсканируйте модуль эталонной пары %2</translation>
    </message>
    <message>
        <source>Whether the jig is held could not be read: %1</source>
        <translation>Не удалось узнать, остановлен ли стенд: %1</translation>
    </message>
    <message>
        <source>Test again once the jig is checked: %1</source>
        <translation>Испытать снова после проверки стенда: %1</translation>
    </message>
    <message>
        <source>Release the jig</source>
        <translation>Снять остановку стенда</translation>
    </message>
    <message>
        <source>Released by:</source>
        <translation>Кто снимает остановку:</translation>
    </message>
    <message>
        <source>Why it may test again:</source>
        <translation>Почему стенд может снова испытывать:</translation>
    </message>
    <message>
        <source>The jig was not released: %1</source>
        <translation>Остановка стенда не снята: %1</translation>
    </message>
    <message>
        <source>Alike FAILs in a row that stop the jig:</source>
        <translation>Одинаковых отказов подряд до остановки стенда:</translation>
    </message>
    <message>
        <source>never</source>
        <translation>никогда</translation>
    </message>
    <message>
        <source>No line's server is set: give its address in the set-up, or send them with kovit-production-test --forward --store %1 --line-store ADDRESS</source>
        <translation>Сервер линии не задан: укажите его адрес в настройке или отправьте их командой kovit-production-test --forward --store %1 --line-store АДРЕС</translation>
    </message>
    <message>
        <source>%1 was not taken: an alarm module's serial number begins with %2</source>
        <translation>%1 не принят: серийный номер модуля аварий начинается с %2</translation>
    </message>
    <message>
        <source>%1 was not taken: a relay module's serial number begins with %2</source>
        <translation>%1 не принят: серийный номер модуля реле начинается с %2</translation>
    </message>
    <message>
        <source>%1 was not taken: it is the known-good module on the jig; scan the unit</source>
        <translation>%1 не принят: это заведомо исправный модуль на стенде; отсканируйте испытуемый модуль</translation>
    </message>
    <message>
        <source>%1 was not taken: it is the alarm module's serial already; scan the relay module</source>
        <translation>%1 не принят: это уже серийный номер модуля аварий; отсканируйте модуль реле</translation>
    </message>
    <message>
        <source>any</source>
        <translation>любой</translation>
    </message>
    <message>
        <source>Alarm modules' serials begin with:</source>
        <translation>Серийные номера модулей аварий начинаются с:</translation>
    </message>
    <message>
        <source>Relay modules' serials begin with:</source>
        <translation>Серийные номера модулей реле начинаются с:</translation>
    </message>
    <message>
        <source>Alarm module's port: choose the port the alarm module is on</source>
        <translation>Порт модуля аварий: выберите порт, к которому подключён модуль аварий</translation>
    </message>
    <message>
        <source>Relay module's port: choose the port the relay module is on</source>
        <translation>Порт модуля реле: выберите порт, к которому подключён модуль реле</translation>
    </message>
    <message>
        <source>Relay module's port: the alarm module is on this port; each module has a port of its own</source>
        <translation>Порт модуля реле: к этому порту подключён модуль аварий; у каждого модуля свой порт</translation>
    </message>
    <message>
        <source>Jig: give the jig's name; its holds, warnings and marks are kept by it</source>
        <translation>Стенд: укажите название стенда; по нему хранятся его остановки, предупреждения и отметки</translation>
    </message>
    <message>
        <source>Operator: give the operator's name; every record says who tested</source>
        <translation>Оператор: укажите имя оператора; каждый протокол называет, кто испытывал</translation>
    </message>
    <message>
        <source>Relay modules' serials begin with: a beginning other than the alarm modules'</source>
        <translation>Серийные номера модулей реле начинаются с: не с того же, что у модулей аварий</translation>
    </message>
</context>
<context>
    <name>kovit::words</name>
    <message>
        <source>stuck at 0</source>
        <translation>залип в 0</translation>
    </message>
    <message>
        <source>stuck at 1</source>
        <translation>залип в 1</translation>
    </message>
    <message>
        <source>bridged (wired-OR)</source>
        <translation>замкнут с другим (ИЛИ)</translation>
    </message>
    <message>
        <source>bridged (wired-AND)</source>
        <translation>замкнут с другим (И)</translation>
    </message>
    <message>
        <source>swapped</source>
        <translation>перепутан</translation>
    </message>
    <message>
        <source>reads wrong</source>
        <translation>читается неверно</translation>
    </message>
    <message>
        <source>slow</source>
        <translation>срабатывает медленно</translation>
    </message>
    <message>
        <source>chattering</source>
        <translation>дребезжит</translation>
    </message>
    <message>
        <source>The jig</source>
        <translation>Стенд</translation>
    </message>
    <message>
        <source>Jig %1</source>
        <translation>Стенд %1</translation>
    </message>
    <message>
        <source>%1, known-good relay module %2: relay %3 slower than usual — replace it.</source>
        <translation>%1, эталонный модуль реле %2: реле %3 медленнее обычного — замените его.</translation>
    </message>
    <message>
        <source>%1, known-good alarm module %2: input %3 slower than usual — replace it.</source>
        <translation>%1, эталонный модуль аварий %2: вход %3 медленнее обычного — замените его.</translation>
    </message>
    <message>
        <source>%1, reference pair %2: channel %3 slower than usual — service the jig.</source>
        <translation>%1, эталонная пара %2: канал %3 медленнее обычного — обслужите стенд.</translation>
    </message>
    <message>
        <source>Channel %1 has switched %2 times in this module, %3 times on the jig since it was last serviced.</source>
        <translation>Канал %1 переключился %2 раз в этом модуле и %3 раз на стенде после его обслуживания.</translation>
    </message>
    <message>
        <source>ABORTED — stopped</source>
        <translation>ABORTED — прервано</translation>
    </message>
    <message>
        <source>ERROR — the station could not test</source>
        <translation>ERROR — станция не смогла испытать</translation>
    </message>
    <message>
        <source>FAIL — reject</source>
        <translation>FAIL — брак</translation>
    </message>
    <message>
        <source>PASS — good</source>
        <translation>PASS — годен</translation>
    </message>
    <message>
        <source>The adapter's reply latency of %1 ms (%2 to %3) is above the limit of %4 ms: the adapter or its latency timer is wrong for this test</source>
        <translation>Задержка ответа адаптера %1 мс (от %2 до %3) больше предела %4 мс: адаптер или его таймер задержки не подходит для испытания</translation>
    </message>
    <message>
        <source>a loopback cannot tell whether the fault sits in the relay module, the alarm module or the jig</source>
        <translation>проверка по кольцу не различает, где неисправность: в модуле реле, в модуле аварий или в стенде</translation>
    </message>
    <message>
        <source>input %1 chattering (step %2)</source>
        <translation>вход %1 дребезжит (шаг %2)</translation>
    </message>
    <message>
        <source>input %1 marginal: settled after %2 ms at the earliest (step %3), limit %4 ms</source>
        <translation>вход %1 на грани: установился не раньше %2 мс (шаг %3) при пределе %4 мс</translation>
    </message>
    <message>
        <source>input %1 reads wrong from step %2</source>
        <translation>вход %1 читается неверно с шага %2</translation>
    </message>
    <message>
        <source>input %1 slow (step %2)</source>
        <translation>вход %1 срабатывает медленно (шаг %2)</translation>
    </message>
    <message>
        <source>input %1 stuck at 0</source>
        <translation>вход %1 залип в 0</translation>
    </message>
    <message>
        <source>input %1 stuck at 1</source>
        <translation>вход %1 залип в 1</translation>
    </message>
    <message>
        <source>inputs %1 and %2 bridged (wired-AND)</source>
        <translation>входы %1 и %2 замкнуты между собой (И)</translation>
    </message>
    <message>
        <source>inputs %1 and %2 bridged (wired-OR)</source>
        <translation>входы %1 и %2 замкнуты между собой (ИЛИ)</translation>
    </message>
    <message>
        <source>inputs %1 and %2 swapped</source>
        <translation>входы %1 и %2 перепутаны</translation>
    </message>
    <message>
        <source>the alarm module is known to be good: the fault sits in the relay module or the jig</source>
        <translation>модуль аварий заведомо исправен: неисправность в модуле реле или в стенде</translation>
    </message>
    <message>
        <source>the relay module is known to be good: the fault sits in the alarm module or the jig</source>
        <translation>модуль реле заведомо исправен: неисправность в модуле аварий или в стенде</translation>
    </message>
    <message>
        <source>the reply latency leaves the margin of inputs %1 unknown</source>
        <translation>задержка ответа не позволяет судить о запасе входов %1</translation>
    </message>
    <message>
        <source>%1 replies from the alarm module on %2 came past the reply time-out of %3 ms, the latest %4 ms after its poll: the serial adapter or its latency timer holds the replies, or the alarm module itself answers late; the modules were not judged</source>
        <translation>%1 ответа модуля аварий на %2 пришли позже тайм-аута ответа %3 мс, последний — через %4 мс после опроса: ответы держит адаптер или его таймер задержки, либо сам модуль аварий отвечает поздно; модули не оценивались</translation>
    </message>
    <message>
        <source>a reply from the alarm module on %1 came %2 ms after its poll, past the reply time-out of %3 ms: the serial adapter or its latency timer holds the replies, or the alarm module itself answers late; the modules were not judged</source>
        <translation>ответ модуля аварий на %1 пришёл через %2 мс после опроса, позже тайм-аута ответа %3 мс: ответы держит адаптер или его таймер задержки, либо сам модуль аварий отвечает поздно; модули не оценивались</translation>
    </message>
    <message>
        <source>cannot open the alarm module's port %1: %2</source>
        <translation>не удаётся открыть порт модуля аварий %1: %2</translation>
    </message>
    <message>
        <source>cannot open the relay module's port %1: %2</source>
        <translation>не удаётся открыть порт модуля реле %1: %2</translation>
    </message>
    <message>
        <source>cannot set up the alarm module's port %1: %2</source>
        <translation>не удаётся настроить порт модуля аварий %1: %2</translation>
    </message>
    <message>
        <source>cannot set up the relay module's port %1: %2</source>
        <translation>не удаётся настроить порт модуля реле %1: %2</translation>
    </message>
    <message>
        <source>cannot write to %1: %2</source>
        <translation>не удаётся записать в %1: %2</translation>
    </message>
    <message>
        <source>error clearing port %1: %2</source>
        <translation>ошибка очистки порта %1: %2</translation>
    </message>
    <message>
        <source>error creating read event</source>
        <translation>ошибка создания события чтения</translation>
    </message>
    <message>
        <source>error creating write event</source>
        <translation>ошибка создания события записи</translation>
    </message>
    <message>
        <source>error reading port %1: %2</source>
        <translation>ошибка чтения порта %1: %2</translation>
    </message>
    <message>
        <source>no reply from the alarm module on %1: the modules may be unpowered, or the two ports swapped</source>
        <translation>нет ответа модуля аварий на %1: модули, возможно, без питания или порты перепутаны</translation>
    </message>
    <message>
        <source>opening the ports</source>
        <translation>открытие портов</translation>
    </message>
    <message>
        <source>step %1</source>
        <translation>шаг %1</translation>
    </message>
    <message>
        <source>switching the relays off at the end</source>
        <translation>выключение реле в конце</translation>
    </message>
    <message>
        <source>switching the relays off at the start</source>
        <translation>выключение реле в начале</translation>
    </message>
    <message>
        <source>the alarm module on %1 stopped answering</source>
        <translation>модуль аварий на %1 перестал отвечать</translation>
    </message>
    <message>
        <source>the first poll</source>
        <translation>первый опрос</translation>
    </message>
    <message>
        <source>the line to the alarm module on %1 carried bytes no poll asked for (%2): an adapter that echoes what it is sent, a second device or noise on the line; the modules were not judged</source>
        <translation>по линии к модулю аварий на %1 пришли байты, которых не запрашивал ни один опрос (%2): адаптер, возвращающий отправленное (эхо), второе устройство или помехи на линии; модули не оценивались</translation>
    </message>
    <message>
        <source>the relays may still be on: switching them off failed: %1</source>
        <translation>реле, возможно, остались включены: выключить их не удалось: %1</translation>
    </message>
    <message>
        <source>the station could not test (%1): %2</source>
        <translation>станция не смогла испытать (%1): %2</translation>
    </message>
    <message>
        <source>%1 is stopped: known-good relay module %2, relay %3 slower than usual.</source>
        <translation>%1 остановлен: заведомо исправный модуль реле %2, реле %3 медленнее обычного.</translation>
    </message>
    <message>
        <source>%1 is stopped: known-good alarm module %2, input %3 slower than usual.</source>
        <translation>%1 остановлен: заведомо исправный модуль аварий %2, вход %3 медленнее обычного.</translation>
    </message>
    <message>
        <source>%1 is stopped: reference pair %2, channel %3 slower than usual.</source>
        <translation>%1 остановлен: эталонная пара %2, канал %3 медленнее обычного.</translation>
    </message>
    <message numerus="yes">
        <source>%1 is stopped: %n modules in a row: input %2 %3.</source>
        <translation>
            <numerusform>%1 остановлен: %n модуль подряд: вход %2 %3.</numerusform>
            <numerusform>%1 остановлен: %n модуля подряд: вход %2 %3.</numerusform>
            <numerusform>%1 остановлен: %n модулей подряд: вход %2 %3.</numerusform>
        </translation>
    </message>
    <message>
        <source>Check the jig with the reference pair (a pair that passes frees it), or service the jig and mark it in the set-up.</source>
        <translation>Проверьте стенд эталонной парой (годная пара снимает остановку) или обслужите стенд и отметьте это в настройке.</translation>
    </message>
    <message>
        <source>Replace the module or service the jig and mark it in the set-up.</source>
        <translation>Замените модуль или обслужите стенд и отметьте это в настройке.</translation>
    </message>
    <message>
        <source>Service the jig and mark it in the set-up.</source>
        <translation>Обслужите стенд и отметьте это в настройке.</translation>
    </message>
    <message>
        <source>FAIL — retest after the jig is checked</source>
        <translation>FAIL — повторить после проверки стенда</translation>
    </message>
    <message>
        <source>pair</source>
        <translation>пара модулей</translation>
    </message>
    <message>
        <source>known-good alarm</source>
        <translation>эталонный модуль аварий</translation>
    </message>
    <message>
        <source>known-good relay</source>
        <translation>эталонный модуль реле</translation>
    </message>
    <message>
        <source>reference</source>
        <translation>эталонная пара</translation>
    </message>
</context>
<context>
    <name>kovit::page</name>
    <message>
        <source>%1 ms (%2 to %3)</source>
        <translation>%1 мс (от %2 до %3)</translation>
    </message>
    <message>
        <source>%1 on input %2</source>
        <translation>%1: вход %2</translation>
    </message>
    <message>
        <source>%1 s, pattern set %2</source>
        <translation>%1 с, набор шаблонов: %2</translation>
    </message>
    <message>
        <source>(known good)</source>
        <translation>(эталон)</translation>
    </message>
    <message>
        <source>(the full pattern set only)</source>
        <translation>(только для полного набора шаблонов)</translation>
    </message>
    <message>
        <source>(the run ended before every relay's step)</source>
        <translation>(испытание закончилось раньше шагов всех реле)</translation>
    </message>
    <message>
        <source>Alarm module</source>
        <translation>Модуль аварий</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Дата</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Длительность</translation>
    </message>
    <message>
        <source>Expected</source>
        <translation>Ожидалось</translation>
    </message>
    <message>
        <source>FAIL</source>
        <translation>БРАК</translation>
    </message>
    <message>
        <source>Inputs 8…1</source>
        <translation>Входы 8…1</translation>
    </message>
    <message>
        <source>Inspector</source>
        <translation>Контролёр</translation>
    </message>
    <message>
        <source>Jig</source>
        <translation>Стенд</translation>
    </message>
    <message>
        <source>KOVIT alarm module + relay module: production test</source>
        <translation>KOVIT: модуль аварий и модуль реле, заводское испытание</translation>
    </message>
    <message>
        <source>Limit, ms</source>
        <translation>Предел, мс</translation>
    </message>
    <message>
        <source>Lot / work order</source>
        <translation>Партия / заказ</translation>
    </message>
    <message>
        <source>Part number</source>
        <translation>Обозначение</translation>
    </message>
    <message>
        <source>Pattern</source>
        <translation>Реле</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>Программа</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Прочитано</translation>
    </message>
    <message>
        <source>Relay module</source>
        <translation>Модуль реле</translation>
    </message>
    <message>
        <source>Relay → input</source>
        <translation>Реле → вход</translation>
    </message>
    <message>
        <source>Reply latency</source>
        <translation>Задержка ответа</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Итог</translation>
    </message>
    <message>
        <source>Run</source>
        <translation>Испытание</translation>
    </message>
    <message>
        <source>Settle, ms</source>
        <translation>Установл., мс</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>Подпись</translation>
    </message>
    <message>
        <source>Slowest settle per input, ms</source>
        <translation>Наибольшее время установления входов, мс</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>Начало</translation>
    </message>
    <message>
        <source>Station / operator</source>
        <translation>Станция / оператор</translation>
    </message>
    <message>
        <source>Step</source>
        <translation>Шаг</translation>
    </message>
    <message>
        <source>dark: the earliest each input settled; pale: on to the reply; amber: past %1 % of the limit (dashed)</source>
        <translation>тёмное: когда вход установился не раньше; светлое: до ответа; жёлтое: больше %1 % предела (пунктир)</translation>
    </message>
    <message>
        <source>end of report</source>
        <translation>конец протокола</translation>
    </message>
    <message>
        <source>first failing step: %1</source>
        <translation>первый несовпавший шаг: %1</translation>
    </message>
    <message>
        <source>not as expected</source>
        <translation>не как ожидалось</translation>
    </message>
    <message>
        <source>pass</source>
        <translation>годен</translation>
    </message>
    <message>
        <source>read 0</source>
        <translation>прочитано 0</translation>
    </message>
    <message>
        <source>read 1</source>
        <translation>прочитано 1</translation>
    </message>
    <message>
        <source>record %1</source>
        <translation>протокол %1</translation>
    </message>
    <message>
        <source>rev. %1</source>
        <translation>рев. %1</translation>
    </message>
    <message>
        <source>the station's reference pair</source>
        <translation>эталонная пара станции</translation>
    </message>
    <message>
        <source>full</source>
        <translation>полный</translation>
    </message>
    <message>
        <source>quick</source>
        <translation>быстрый</translation>
    </message>
    <message>
        <source>fail</source>
        <translation>несовпадение</translation>
    </message>
    <message>
        <source>slow</source>
        <translation>медленно</translation>
    </message>
    <message>
        <source>chatter</source>
        <translation>дребезг</translation>
    </message>
    <message>
        <source>marginal</source>
        <translation>на грани</translation>
    </message>
</context>
<context>
    <name>kovit::report</name>
    <message>
        <source>station %1, lot %2</source>
        <translation>станция %1, партия %2</translation>
    </message>
    <message>
        <source>%1 %2 on jig %3</source>
        <translation>%1 %2 на стенде %3</translation>
    </message>
    <message>
        <source>known-good relay</source>
        <translation>эталонный модуль реле</translation>
    </message>
    <message>
        <source>known-good alarm</source>
        <translation>эталонный модуль аварий</translation>
    </message>
    <message>
        <source>%1, channel %2</source>
        <translation>%1, канал %2</translation>
    </message>
    <message>
        <source>channel %1: %2</source>
        <translation>канал %1: %2</translation>
    </message>
    <message>
        <source>aborted</source>
        <translation>прервано</translation>
    </message>
    <message>
        <source>alarm</source>
        <translation>модуль аварий</translation>
    </message>
    <message>
        <source>attempt</source>
        <translation>попытка</translation>
    </message>
    <message>
        <source>attempts</source>
        <translation>попытки</translation>
    </message>
    <message>
        <source>channel</source>
        <translation>канал</translation>
    </message>
    <message>
        <source>channel %1</source>
        <translation>канал %1</translation>
    </message>
    <message>
        <source>count</source>
        <translation>число</translation>
    </message>
    <message>
        <source>cumulative share</source>
        <translation>накопленная доля</translation>
    </message>
    <message>
        <source>day</source>
        <translation>день</translation>
    </message>
    <message>
        <source>Each station's latest run.</source>
        <translation>Последнее испытание каждой станции.</translation>
    </message>
    <message>
        <source>en</source>
        <translation>ru</translation>
    </message>
    <message>
        <source>error</source>
        <translation>ошибка</translation>
    </message>
    <message>
        <source>error attempts</source>
        <translation>попытки с ошибкой</translation>
    </message>
    <message>
        <source>error rate</source>
        <translation>доля ошибок</translation>
    </message>
    <message>
        <source>fail</source>
        <translation>не годен</translation>
    </message>
    <message>
        <source>fault</source>
        <translation>неисправность</translation>
    </message>
    <message>
        <source>faults</source>
        <translation>неисправности</translation>
    </message>
    <message>
        <source>Faults by channel</source>
        <translation>Неисправности по каналам</translation>
    </message>
    <message>
        <source>Faults by kind and channel</source>
        <translation>Неисправности по виду и каналу</translation>
    </message>
    <message>
        <source>final pass</source>
        <translation>годны в итоге</translation>
    </message>
    <message>
        <source>final yield</source>
        <translation>итоговый выход</translation>
    </message>
    <message>
        <source>first pass</source>
        <translation>годны с первой попытки</translation>
    </message>
    <message>
        <source>first-pass yield</source>
        <translation>выход с первой попытки</translation>
    </message>
    <message>
        <source>First-pass yield by day</source>
        <translation>Выход с первой попытки по дням</translation>
    </message>
    <message>
        <source>From %1 to %2</source>
        <translation>С %1 по %2</translation>
    </message>
    <message>
        <source>History</source>
        <translation>История</translation>
    </message>
    <message>
        <source>History of %1</source>
        <translation>История %1</translation>
    </message>
    <message>
        <source>jig</source>
        <translation>стенд</translation>
    </message>
    <message>
        <source>known good</source>
        <translation>эталонный модуль</translation>
    </message>
    <message>
        <source>latest run started (UTC)</source>
        <translation>начало последнего испытания (UTC)</translation>
    </message>
    <message>
        <source>lot</source>
        <translation>партия</translation>
    </message>
    <message>
        <source>Marginal passes by channel</source>
        <translation>Прохождения на границе допуска по каналам</translation>
    </message>
    <message>
        <source>No channel passed marginal.</source>
        <translation>Ни один канал не прошёл на границе допуска.</translation>
    </message>
    <message>
        <source>No fault.</source>
        <translation>Неисправностей нет.</translation>
    </message>
    <message>
        <source>No retest passed after a failure.</source>
        <translation>Ни одно повторное испытание не прошло после неудачи.</translation>
    </message>
    <message>
        <source>No unit was tested.</source>
        <translation>Ни один модуль не испытывался.</translation>
    </message>
    <message>
        <source>operator</source>
        <translation>оператор</translation>
    </message>
    <message>
        <source>outcome</source>
        <translation>исход</translation>
    </message>
    <message>
        <source>pass</source>
        <translation>годен</translation>
    </message>
    <message>
        <source>Passing attempts right after a failed attempt at the same unit, by the station of the pass.</source>
        <translation>Успешные попытки сразу после неудачной попытки того же модуля, по станции успешной попытки.</translation>
    </message>
    <message>
        <source>reference</source>
        <translation>эталонная пара</translation>
    </message>
    <message>
        <source>relay</source>
        <translation>модуль реле</translation>
    </message>
    <message>
        <source>retests</source>
        <translation>повторные испытания</translation>
    </message>
    <message>
        <source>retests passed</source>
        <translation>прошедших повторных испытаний</translation>
    </message>
    <message>
        <source>Retests that passed with no fault found</source>
        <translation>Повторные испытания, прошедшие без неисправности</translation>
    </message>
    <message>
        <source>revision</source>
        <translation>ревизия</translation>
    </message>
    <message>
        <source>run</source>
        <translation>испытание</translation>
    </message>
    <message>
        <source>runs</source>
        <translation>испытания</translation>
    </message>
    <message>
        <source>runs marked marginal</source>
        <translation>испытаний с пометкой</translation>
    </message>
    <message>
        <source>runs that day</source>
        <translation>испытаний за тот день</translation>
    </message>
    <message>
        <source>second pass</source>
        <translation>годны со второй попытки</translation>
    </message>
    <message>
        <source>second-pass yield</source>
        <translation>выход со второй попытки</translation>
    </message>
    <message>
        <source>share</source>
        <translation>доля</translation>
    </message>
    <message>
        <source>started</source>
        <translation>начало</translation>
    </message>
    <message>
        <source>station</source>
        <translation>станция</translation>
    </message>
    <message>
        <source>Stations</source>
        <translation>Станции</translation>
    </message>
    <message>
        <source>Stations' latest runs</source>
        <translation>Последние испытания станций</translation>
    </message>
    <message>
        <source>The attempts in which a channel passed marked marginal.</source>
        <translation>Попытки, в которых канал прошёл с пометкой «на границе допуска».</translation>
    </message>
    <message>
        <source>The faults of the attempts, the most frequent first; a bridge or a swap counts on both of its channels.</source>
        <translation>Неисправности попыток, самые частые первыми; замыкание или перестановка учитываются на обоих каналах.</translation>
    </message>
    <message>
        <source>the rest</source>
        <translation>остальные</translation>
    </message>
    <message>
        <source>The unit's runs, newest first.</source>
        <translation>Испытания модуля, новые первыми.</translation>
    </message>
    <message>
        <source>units</source>
        <translation>модули</translation>
    </message>
    <message>
        <source>Units by their first attempt; runs that were attempts by their outcome.</source>
        <translation>Модули — по их первой попытке; испытания, бывшие попытками, — по исходу.</translation>
    </message>
    <message>
        <source>Yield</source>
        <translation>Выход годных</translation>
    </message>
    <message>
        <source>Drift of the settle times</source>
        <translation>Дрейф времени срабатывания</translation>
    </message>
    <message>
        <source>Warnings in force</source>
        <translation>Действующие предупреждения</translation>
    </message>
    <message>
        <source>A known-good module's or the reference pair's channel slower than its baseline: an upward rule broken at the latest run, and the median of the last 8 runs at least 3 sigma and 5 % of the settle limit above the centre line.</source>
        <translation>Канал эталонного модуля или эталонной пары медленнее своей базы: на последнем прогоне нарушено правило вверх, и медиана последних 8 прогонов выше центральной линии не меньше чем на 3 сигмы и на 5 % предела срабатывания.</translation>
    </message>
    <message>
        <source>Rule breaks</source>
        <translation>Нарушения правил</translation>
    </message>
    <message>
        <source>Every Western Electric rule broken, once per excursion, at the run where it began. A stable process breaks one of them about once every 92 points: a break alone is a question, not a verdict.</source>
        <translation>Каждое нарушение правил Western Electric, по разу на выброс, у прогона, где он начался. Стабильный процесс нарушает одно из них примерно раз в 92 точки: одно нарушение — вопрос, а не приговор.</translation>
    </message>
    <message>
        <source>runs of</source>
        <translation>прогоны</translation>
    </message>
    <message>
        <source>module</source>
        <translation>модуль</translation>
    </message>
    <message>
        <source>settle limit (ms)</source>
        <translation>предел, мс</translation>
    </message>
    <message>
        <source>patterns</source>
        <translation>шаблоны</translation>
    </message>
    <message>
        <source>centre (ms)</source>
        <translation>центр, мс</translation>
    </message>
    <message>
        <source>sigma (ms)</source>
        <translation>сигма, мс</translation>
    </message>
    <message>
        <source>median of the last 8 (ms)</source>
        <translation>медиана 8 последних, мс</translation>
    </message>
    <message>
        <source>threshold (ms)</source>
        <translation>порог, мс</translation>
    </message>
    <message>
        <source>rule</source>
        <translation>правило</translation>
    </message>
    <message>
        <source>series</source>
        <translation>ряд</translation>
    </message>
    <message>
        <source>run in the series</source>
        <translation>прогон в ряду</translation>
    </message>
    <message>
        <source>side</source>
        <translation>сторона</translation>
    </message>
    <message>
        <source>runs in order</source>
        <translation>прогоны по порядку</translation>
    </message>
    <message>
        <source>settle time (ms)</source>
        <translation>время срабатывания, мс</translation>
    </message>
    <message>
        <source>latest run</source>
        <translation>последний прогон</translation>
    </message>
    <message>
        <source>Capability of the settle times</source>
        <translation>Воспроизводимость времени срабатывания</translation>
    </message>
    <message>
        <source>mean (ms)</source>
        <translation>среднее, мс</translation>
    </message>
    <message>
        <source>mean latest (ms)</source>
        <translation>среднее поздней границы, мс</translation>
    </message>
    <message>
        <source>marginal</source>
        <translation>на грани</translation>
    </message>
    <message>
        <source>mark</source>
        <translation>отметка</translation>
    </message>
    <message>
        <source>pair</source>
        <translation>пара модулей</translation>
    </message>
    <message>
        <source>full</source>
        <translation>полный</translation>
    </message>
    <message>
        <source>quick</source>
        <translation>быстрый</translation>
    </message>
    <message>
        <source>up</source>
        <translation>вверх</translation>
    </message>
    <message>
        <source>down</source>
        <translation>вниз</translation>
    </message>
    <message>
        <source>watch</source>
        <translation>наблюдать</translation>
    </message>
    <message>
        <source>act</source>
        <translation>принять меры</translation>
    </message>
    <message>
        <source>one point beyond 3 sigma</source>
        <translation>одна точка за 3 сигмами</translation>
    </message>
    <message>
        <source>two of three beyond 2 sigma</source>
        <translation>две из трёх за 2 сигмами</translation>
    </message>
    <message>
        <source>four of five beyond 1 sigma</source>
        <translation>четыре из пяти за 1 сигмой</translation>
    </message>
    <message>
        <source>eight in a row on one side</source>
        <translation>восемь подряд по одну сторону</translation>
    </message>
    <message>
        <source>— one run</source>
        <translation>— один прогон</translation>
    </message>
    <message>
        <source>— no spread</source>
        <translation>— нет разброса</translation>
    </message>
    <message>
        <source>cannot tell (resolution %1 ms)</source>
        <translation>не определить (разрешение %1 мс)</translation>
    </message>
    <message>
        <source>Suspect units to retest</source>
        <translation>Подозрительные модули для повторного испытания</translation>
    </message>
    <message>
        <source>since %1: %2</source>
        <translation>с %1: %2</translation>
    </message>
    <message>
        <source>no</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>Each station's latest run, and whether the jig it ran on is held.</source>
        <translation>Последнее испытание каждой станции и остановлен ли стенд, на котором оно шло.</translation>
    </message>
    <message>
        <source>jig held</source>
        <translation>стенд остановлен</translation>
    </message>
    <message>
        <source>suspect units</source>
        <translation>подозрительных модулей</translation>
    </message>
    <message>
        <source>first-pass yield without suspects</source>
        <translation>выход с первой попытки без подозрительных</translation>
    </message>
    <message>
        <source>Units whose latest attempt FAILed on a jig that was failing: tested again once the jig is checked, not rejected.</source>
        <translation>Модули, последняя попытка которых дала FAIL на неисправном стенде: их испытывают снова после проверки стенда, а не бракуют.</translation>
    </message>
    <message>
        <source>serial</source>
        <translation>серийный номер</translation>
    </message>
    <message>
        <source>failed (local)</source>
        <translation>отказ (местное время)</translation>
    </message>
    <message>
        <source>why suspect</source>
        <translation>почему подозрительный</translation>
    </message>
    <message>
        <source>hold</source>
        <translation>остановка</translation>
    </message>
    <message>
        <source>drift</source>
        <translation>дрейф</translation>
    </message>
    <message>
        <source>drifting</source>
        <translation>дрейфует</translation>
    </message>
    <message>
        <source>Marked to watch under 1.33 and to act on under 1.0, by the lower of Cpk and Ppk. Drifting: Ppk far below Cpk, the runs moving more over the period than from one run to the next (a trend or a shift, not in statistical control).</source>
        <translation>Отметка «наблюдать» — ниже 1,33, «принять меры» — ниже 1,0, по меньшему из Cpk и Ppk. Дрейфует: Ppk намного ниже Cpk, испытания за период расходятся больше, чем от одного к следующему (тренд или сдвиг: процесс не в статистически управляемом состоянии).</translation>
    </message>
    <message>
        <source>latest run started</source>
        <translation>начало последнего испытания</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>отказ</translation>
    </message>
    <message>
        <source>settle limit</source>
        <translation>предел времени срабатывания</translation>
    </message>
    <message>
        <source>centre line</source>
        <translation>центральная линия</translation>
    </message>
    <message>
        <source>control limits (3 sigma)</source>
        <translation>контрольные границы (3 сигмы)</translation>
    </message>
    <message>
        <source>no jig</source>
        <translation>без стенда</translation>
    </message>
</context>
<context>
    <name>kovit::board</name>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 ч %2 мин</translation>
    </message>
    <message>
        <source>%1 h %2 min ago</source>
        <translation>%1 ч %2 мин назад</translation>
    </message>
    <message>
        <source>(after the run of %1 at %2)</source>
        <translation>(после прогона в %1 на станции %2)</translation>
    </message>
    <message>
        <source>A day is written yyyy-mm-dd.</source>
        <translation>День пишется как гггг-мм-дд.</translation>
    </message>
    <message>
        <source>As of %1</source>
        <translation>На %1</translation>
    </message>
    <message>
        <source>Busy</source>
        <translation>Занято</translation>
    </message>
    <message>
        <source>Capability</source>
        <translation>Воспроизводимость</translation>
    </message>
    <message>
        <source>Drift</source>
        <translation>Дрейф</translation>
    </message>
    <message>
        <source>Drift warnings in force</source>
        <translation>Действующие предупреждения о дрейфе</translation>
    </message>
    <message>
        <source>Faults by channel</source>
        <translation>Неисправности по каналам</translation>
    </message>
    <message>
        <source>Find the unit</source>
        <translation>Найти изделие</translation>
    </message>
    <message>
        <source>Held since %1: %2</source>
        <translation>Остановлен с %1: %2</translation>
    </message>
    <message>
        <source>Idle: no run for %1</source>
        <translation>Простой: нет прогонов %1</translation>
    </message>
    <message>
        <source>Jig %1</source>
        <translation>Стенд %1</translation>
    </message>
    <message>
        <source>Latest FAILs</source>
        <translation>Последние браки</translation>
    </message>
    <message>
        <source>Latest run:</source>
        <translation>Последний прогон:</translation>
    </message>
    <message>
        <source>Most frequent faults:</source>
        <translation>Чаще всего:</translation>
    </message>
    <message>
        <source>No station has a run in the store yet.</source>
        <translation>В хранилище ещё нет прогонов ни одной станции.</translation>
    </message>
    <message>
        <source>No such unit</source>
        <translation>Нет такого изделия</translation>
    </message>
    <message>
        <source>None.</source>
        <translation>Нет.</translation>
    </message>
    <message>
        <source>Not a page of the board</source>
        <translation>Такой страницы на табло нет</translation>
    </message>
    <message>
        <source>Not allowed</source>
        <translation>Не разрешено</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Не найдено</translation>
    </message>
    <message>
        <source>Quiet: no run for %1 while others ran</source>
        <translation>Молчит: нет прогонов %1, а другие работают</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>Серийный номер</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Показать</translation>
    </message>
    <message>
        <source>Stations</source>
        <translation>Станции</translation>
    </message>
    <message>
        <source>Suspects to retest</source>
        <translation>Подозрительные на перепроверку</translation>
    </message>
    <message>
        <source>Testing</source>
        <translation>Идёт проверка</translation>
    </message>
    <message>
        <source>The board has no page at this address.</source>
        <translation>На табло нет страницы по этому адресу.</translation>
    </message>
    <message>
        <source>The board is making too many pages at once: load this one again in a moment.</source>
        <translation>Табло готовит слишком много страниц сразу: откройте эту ещё раз через мгновение.</translation>
    </message>
    <message>
        <source>The board only shows pages.</source>
        <translation>Табло только показывает страницы.</translation>
    </message>
    <message>
        <source>The line now</source>
        <translation>Линия сейчас</translation>
    </message>
    <message>
        <source>The period ends before it begins.</source>
        <translation>Период кончается раньше, чем начинается.</translation>
    </message>
    <message>
        <source>The serial number is not text.</source>
        <translation>Серийный номер — не текст.</translation>
    </message>
    <message>
        <source>The store has no run of %1.</source>
        <translation>В хранилище нет прогонов %1.</translation>
    </message>
    <message>
        <source>This report is not grouped so.</source>
        <translation>Этот отчёт так не группируется.</translation>
    </message>
    <message>
        <source>Today: %1 runs, %2 units first tested</source>
        <translation>Сегодня: прогонов %1, впервые проверено изделий %2</translation>
    </message>
    <message>
        <source>Unit %1</source>
        <translation>Изделие %1</translation>
    </message>
    <message>
        <source>Yield</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>alarm module</source>
        <translation>модуль аварий</translation>
    </message>
    <message>
        <source>attempt</source>
        <translation>попытка</translation>
    </message>
    <message>
        <source>by</source>
        <translation>по</translation>
    </message>
    <message>
        <source>channel %1: %2 — %3</source>
        <translation>канал %1: %2 — %3</translation>
    </message>
    <message>
        <source>en</source>
        <translation>ru</translation>
    </message>
    <message>
        <source>faults</source>
        <translation>неисправности</translation>
    </message>
    <message>
        <source>first-pass yield today</source>
        <translation>выход с первой попытки сегодня</translation>
    </message>
    <message>
        <source>from</source>
        <translation>с</translation>
    </message>
    <message>
        <source>jig</source>
        <translation>стенд</translation>
    </message>
    <message>
        <source>just now</source>
        <translation>только что</translation>
    </message>
    <message>
        <source>kind and channel</source>
        <translation>виду и каналу</translation>
    </message>
    <message>
        <source>lot</source>
        <translation>партия</translation>
    </message>
    <message>
        <source>no</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>no: the known-good module</source>
        <translation>нет: заведомо исправный модуль</translation>
    </message>
    <message>
        <source>no: the reference pair</source>
        <translation>нет: эталонная пара</translation>
    </message>
    <message>
        <source>operator</source>
        <translation>оператор</translation>
    </message>
    <message>
        <source>outcome</source>
        <translation>исход</translation>
    </message>
    <message>
        <source>relay module</source>
        <translation>модуль реле</translation>
    </message>
    <message>
        <source>revision</source>
        <translation>ревизия</translation>
    </message>
    <message>
        <source>started</source>
        <translation>начало</translation>
    </message>
    <message>
        <source>station</source>
        <translation>станция</translation>
    </message>
    <message>
        <source>the board cannot read the line's store: %1</source>
        <translation>табло не может прочитать хранилище линии: %1</translation>
    </message>
    <message>
        <source>the line's server is not answering since %1</source>
        <translation>сервер линии не отвечает с %1</translation>
    </message>
    <message>
        <source>to</source>
        <translation>по</translation>
    </message>
    <message>
        <source>unit</source>
        <translation>изделие</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>да</translation>
    </message>
    <message numerus="yes">
        <source>%n days ago</source>
        <translation>
            <numerusform>%n день назад</numerusform>
            <numerusform>%n дня назад</numerusform>
            <numerusform>%n дней назад</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n days</source>
        <translation>
            <numerusform>%n день</numerusform>
            <numerusform>%n дня</numerusform>
            <numerusform>%n дней</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n min ago</source>
        <translation>
            <numerusform>%n мин назад</numerusform>
            <numerusform>%n мин назад</numerusform>
            <numerusform>%n мин назад</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n min</source>
        <translation>
            <numerusform>%n мин</numerusform>
            <numerusform>%n мин</numerusform>
            <numerusform>%n мин</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n runs, newest first</source>
        <translation>
            <numerusform>%n прогон, новые сверху</numerusform>
            <numerusform>%n прогона, новые сверху</numerusform>
            <numerusform>%n прогонов, новые сверху</numerusform>
        </translation>
    </message>
</context>
</TS>
